#include "tools/make/hyphenate.h"

#include <hyphen.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "tools/common/cp1252.h"

#include <hb.h>
#include <locale.h>
#include <wctype.h>

namespace {

// Letters and the marks on them (a word of Devanagari or Thai is letters
// and marks).
bool IsLetter(char32_t cp) {
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK: return true;
    default: return false;
  }
}

// Lower case as the pattern files are written, for every script with case:
// the C library's UTF-8 locale knows the mappings whatever the process's
// own locale.
char32_t ToLower(char32_t cp) {
  if (cp < 0x80) return static_cast<char32_t>(std::tolower(static_cast<int>(cp)));
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  if (!utf8) return cp >= 0xC0 && cp <= 0xDE && cp != 0xD7 ? cp + 0x20 : cp;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
}

void Characters(std::string_view text, std::vector<THyphenator::TChar>& out) {
  out.clear();
  for (size_t at = 0; at < text.size();) {
    std::uint32_t cp = 0;
    if (!DecodeUtf8(text, at, cp)) {
      cp = 0xFFFD;
      ++at;
    }
    out.push_back({cp, at});
  }
}

}  // namespace

void AppendWithoutSoftHyphens(std::string& out, std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t soft = std::min(text.find(SoftHyphen, at), text.size());
    out.append(text, at, soft - at);
    at = soft + SoftHyphen.size();
  }
}

std::string THyphenator::DictionaryFor(const std::string& language) {
  std::string tag = language;
  std::replace(tag.begin(), tag.end(), '-', '_');
  // Try the tag as given, then its language alone (de_CH, then de).
  std::vector<std::string> names{tag};
  if (const size_t cut = tag.find('_'); cut != std::string::npos)
    names.push_back(tag.substr(0, cut));
  for (const std::string& n : names) {
    const std::string path = "/usr/share/hyphen/hyph_" + n + ".dic";
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  // Then a region's patterns for the language alone (pl: hyph_pl_PL.dic),
  // the first by name.
  const std::string prefix = "hyph_" + names.back() + "_";
  std::string best;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/hyphen", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".dic") == 0 &&
        (best.empty() || entry.path().string() < best))
      best = entry.path().string();
  }
  return best;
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

// The patterns' points inside the letters chars[from, to), as byte
// offsets into the text after which a break may come. The dictionary
// reads lower-case words in its own encoding (UTF-8 or one byte a letter).
std::vector<size_t> THyphenator::PatternPoints(const std::vector<TChar>& chars, size_t from,
                                               size_t to) const {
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
    const char32_t cp = ToLower(chars[i].Cp);
    if (utf8)
      AppendUtf8(cp, word);
    else
      word.push_back(static_cast<char>(cp <= 0xFF ? cp : '?'));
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
    if (hyphens[lastByte[k]] & 1) out.push_back(chars[from + k].End);
  return out;
}

std::vector<THyphenPoint> THyphenator::Points(const std::string& text) const {
  // The characters, and the letters before each (to apply the minimums):
  // the thread's scratch, as in PatternPoints.
  thread_local std::vector<TChar> chars;
  thread_local std::vector<int> lettersBefore;  // [i]: letters before character i
  Characters(text, chars);
  const size_t n = chars.size();
  lettersBefore.assign(n + 1, 0);
  for (size_t i = 0; i < n; ++i)
    lettersBefore[i + 1] = lettersBefore[i] + (IsLetter(chars[i].Cp) ? 1 : 0);
  const int letters = lettersBefore[n];
  // Allowed after character i.
  auto allowed = [&](size_t i) {
    return lettersBefore[i + 1] >= HyphenLeftMin &&
           letters - lettersBefore[i + 1] >= HyphenRightMin;
  };
  std::vector<THyphenPoint> out;
  if (letters < HyphenMinWord) return out;
  if (text.find(SoftHyphen) != std::string::npos) {
    for (size_t i = 0; i < n; ++i)
      if (chars[i].Cp == 0xAD && allowed(i)) out.push_back({chars[i].End, true});
    return out;
  }
  size_t i = 0;
  while (i < n) {
    if (!IsLetter(chars[i].Cp)) {
      // A hyphen between letters is a break of its own, with no hyphen added.
      if (chars[i].Cp == '-' && i > 0 && i + 1 < n && IsLetter(chars[i - 1].Cp) &&
          IsLetter(chars[i + 1].Cp) && allowed(i))
        out.push_back({chars[i].End, false});
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && IsLetter(chars[end].Cp)) ++end;
    size_t k = i;  // the points come in order: p is the end of character k
    for (size_t p : PatternPoints(chars, i, end)) {
      while (chars[k].End != p) ++k;
      if (allowed(k)) out.push_back({p, true});
    }
    i = end;
  }
  return out;
}
