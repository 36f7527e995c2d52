#include "tools/make/hyphenate.h"

#include <hyphen.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "tools/common/cp1252.h"

bool IsLetter1252(unsigned char c) {
  if (std::isalpha(c)) return true;
  switch (c) {
    case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F: return true;
    default: return c >= 0xC0 && c != 0xD7 && c != 0xF7;
  }
}

void AppendWithoutSoftHyphens(std::string& out, std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t soft = std::min(text.find(kSoftHyphen, at), text.size());
    out.append(text, at, soft - at);
    at = soft + 1;
  }
}

std::string THyphenator::DictionaryFor(const std::string& language) {
  std::string tag = language;
  std::replace(tag.begin(), tag.end(), '-', '_');
  // Try the tag as given, then its language alone (de_CH, then de).
  std::vector<std::string> names{tag};
  if (const size_t cut = tag.find('_'); cut != std::string::npos) names.push_back(tag.substr(0, cut));
  for (const std::string& n : names) {
    const std::string path = "/usr/share/hyphen/hyph_" + n + ".dic";
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return std::string();
}

THyphenator::THyphenator(const std::string& dictionaryFile) {
  Dict = hnj_hyphen_load(dictionaryFile.c_str());
  if (!Dict) throw std::runtime_error("cannot read the hyphenation patterns " + dictionaryFile);
}

const THyphenator& THyphenator::Shared(const std::string& dictionaryFile) {
  static std::map<std::string, std::unique_ptr<THyphenator>> loaded;
  std::unique_ptr<THyphenator>& h = loaded[dictionaryFile];
  if (!h) h = std::make_unique<THyphenator>(dictionaryFile);
  return *h;
}

THyphenator::~THyphenator() {
  if (Dict) hnj_hyphen_free(Dict);
}

// The patterns' points inside the letters text[from, to), as offsets into
// text after which a break may come. The dictionary reads lower-case words
// in its own encoding (UTF-8 or one byte a letter).
std::vector<size_t> THyphenator::PatternPoints(const std::string& text, size_t from, size_t to) const {
  std::vector<size_t> out;
  if (!Dict || to - from < 2) return out;
  const bool utf8 = Dict->utf8 != 0;
  // Scratch kept for the thread: this runs for every word of a book, and a
  // hyphenator is shared by the threads setting books.
  thread_local std::string word;
  thread_local std::vector<size_t> lastByte;  // per letter: its last byte in `word`
  thread_local std::vector<char> hyphens;
  word.clear();
  lastByte.clear();
  for (size_t i = from; i < to; ++i) {
    char32_t cp = Cp1252ToCodePoint(static_cast<unsigned char>(text[i]));
    if (cp < 0x80) cp = static_cast<char32_t>(std::tolower(static_cast<int>(cp)));
    else if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) cp += 0x20;
    if (utf8) AppendUtf8(cp, word);
    else word.push_back(static_cast<char>(cp <= 0xFF ? cp : '?'));
    lastByte.push_back(word.size() - 1);
  }
  hyphens.assign(word.size() + 5, '0');
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  const int status = hnj_hyphen_hyphenate2(Dict, word.data(), static_cast<int>(word.size()),
                                           hyphens.data(), nullptr, &rep, &pos, &cut);
  if (rep) {
    // Spelling changes at a break (some languages) are not taken: those
    // points are left out.
    for (size_t i = 0; i < word.size(); ++i)
      if (rep[i]) {
        hyphens[i] = '0';
        free(rep[i]);
      }
    free(rep);
    free(pos);
    free(cut);
  }
  if (status != 0) return out;
  for (size_t k = 0; k + 1 < lastByte.size(); ++k)
    if (hyphens[lastByte[k]] & 1) out.push_back(from + k + 1);
  return out;
}

std::vector<THyphenPoint> THyphenator::Points(const std::string& text) const {
  // Letters before each byte offset, to apply the minimums (the thread's
  // scratch, as in PatternPoints).
  thread_local std::vector<int> lettersBefore;
  lettersBefore.assign(text.size() + 1, 0);
  for (size_t i = 0; i < text.size(); ++i)
    lettersBefore[i + 1] = lettersBefore[i] + (IsLetter1252(static_cast<unsigned char>(text[i])) ? 1 : 0);
  const int letters = lettersBefore[text.size()];
  auto allowed = [&](size_t offset) {
    return lettersBefore[offset] >= kHyphenLeftMin && letters - lettersBefore[offset] >= kHyphenRightMin;
  };
  std::vector<THyphenPoint> out;
  if (letters < kHyphenMinWord) return out;
  if (text.find(kSoftHyphen) != std::string::npos) {
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == kSoftHyphen && allowed(i + 1)) out.push_back({i + 1, true});
    return out;
  }
  size_t i = 0;
  while (i < text.size()) {
    if (!IsLetter1252(static_cast<unsigned char>(text[i]))) {
      // A hyphen between letters is a break of its own, with no hyphen added.
      if (text[i] == '-' && i > 0 && i + 1 < text.size() &&
          IsLetter1252(static_cast<unsigned char>(text[i - 1])) &&
          IsLetter1252(static_cast<unsigned char>(text[i + 1])) && allowed(i + 1))
        out.push_back({i + 1, false});
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsLetter1252(static_cast<unsigned char>(text[end]))) ++end;
    for (size_t p : PatternPoints(text, i, end))
      if (allowed(p)) out.push_back({p, true});
    i = end;
  }
  return out;
}
