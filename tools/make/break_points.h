// Where a line may break inside text that writes no spaces between its
// words: the Unicode line breaking rules (libunibreak), which also keep the
// rules of Chinese and Japanese (no closing punctuation or small kana at a
// line's start, no opening bracket at its end), and for Thai a word
// dictionary (libthai), whose words the rules cannot find.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True for the scripts set this way: Han, Hiragana, Katakana and Thai.
bool SetsWithoutSpaces(char32_t cp);
bool HasTextWithoutSpaces(std::string_view utf8);

// allowed[k] is true when a line may break after byte k of the text (the
// last byte of a character); the end is left out. Spaces in the text are
// places to break too.
std::vector<bool> LineBreaks(const std::string& utf8, const std::string& language);

// The text cut at every place a line may break (no piece empty).
std::vector<std::string> SplitAtBreaks(const std::string& utf8, const std::string& language);
