// Where a word of running text may be broken across lines: the pattern
// dictionaries of the system's hyphenation library (the Debian hyphen-*
// packages, /usr/share/hyphen/hyph_<language>.dic), soft hyphens written
// into the source, and hyphens already in the word.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _HyphenDict;

// One place to break a word: after byte Offset of the text; AddHyphen says
// whether the first part is drawn with a hyphen at its end (not after a
// hyphen already there).
struct THyphenPoint {
  size_t Offset = 0;
  bool AddHyphen = true;
};

// A word of fewer letters is never broken; a break leaves at least
// HyphenLeftMin letters before it and HyphenRightMin after it.
inline constexpr int HyphenMinWord = 5;
inline constexpr int HyphenLeftMin = 2;
inline constexpr int HyphenRightMin = 3;

// The soft hyphen (U+00AD in UTF-8): invisible unless a line breaks there.
inline constexpr std::string_view SoftHyphen = "\xC2\xAD";

class THyphenator {
 public:
  // The dictionary file for a language tag such as "en-US"; empty when the
  // system has none.
  static std::string DictionaryFor(const std::string& language);

  // The patterns of a file, loaded once for the process (a compiler run, a
  // test program, a fuzzer: the same file is read once). Throws as the
  // constructor does.
  static const THyphenator& Shared(const std::string& dictionaryFile);

  // Without a file: only soft hyphens and hyphens in the word break it.
  THyphenator() = default;
  // Loads the patterns; throws std::runtime_error when the file cannot be read.
  explicit THyphenator(const std::string& dictionaryFile);
  ~THyphenator();
  THyphenator(const THyphenator&) = delete;
  THyphenator& operator=(const THyphenator&) = delete;

  // The break points of a piece of text (UTF-8, no spaces), in
  // order. A piece with soft hyphens breaks only there; otherwise at the
  // patterns' points and after hyphens between letters. Pieces of fewer
  // than HyphenMinWord letters have none; every point leaves
  // HyphenLeftMin letters before it and HyphenRightMin after it.
  std::vector<THyphenPoint> Points(const std::string& text) const;

  // A character of a text: its code point and the byte after it.
  struct TChar {
    char32_t Cp;
    size_t End;
  };

 private:
  std::vector<size_t> PatternPoints(const std::vector<TChar>& chars, size_t from, size_t to) const;
  _HyphenDict* Dict = nullptr;
};

// Appends the text as drawn, soft hyphens taken out, to out (whose memory a
// caller measuring many pieces keeps).
void AppendWithoutSoftHyphens(std::string& out, std::string_view text);
