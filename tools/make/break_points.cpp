#include "tools/make/break_points.h"

#include <hb.h>
#include <linebreak.h>
#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include <memory>
#include <mutex>

#include "tools/common/cp1252.h"

namespace {

hb_script_t ScriptOf(char32_t cp) { return hb_unicode_script(hb_unicode_funcs_get_default(), cp); }

bool IsThai(char32_t cp) { return cp >= 0x0E00 && cp <= 0x0E7F; }

// The Thai word breaker with its dictionary, made once; null without one.
ThBrk* ThaiBreaker() {
  struct Free {
    void operator()(ThBrk* b) const { th_brk_delete(b); }
  };
  static const std::unique_ptr<ThBrk, Free> breaker(th_brk_new(nullptr));
  return breaker.get();
}

// Breaks between the words of each run of Thai letters.
void ThaiBreaks(const std::string& utf8, std::vector<bool>& allowed) {
  std::vector<thwchar_t> run;
  std::vector<size_t> ends;  // per character of the run: its last byte
  const auto flush = [&] {
    if (run.size() > 1 && ThaiBreaker()) {
      std::vector<int> at(run.size());
      run.push_back(0);
      static std::mutex lock;  // the breaker keeps state while it works
      const std::lock_guard<std::mutex> hold(lock);
      const int n = th_brk_wc_find_breaks(ThaiBreaker(), run.data(), at.data(), at.size());
      for (int i = 0; i < n; ++i)
        if (at[size_t(i)] > 0 && size_t(at[size_t(i)]) < ends.size() + 1)
          allowed[ends[size_t(at[size_t(i)]) - 1]] = true;
    }
    run.clear();
    ends.clear();
  };
  for (size_t i = 0; i < utf8.size();) {
    std::uint32_t cp = 0;
    if (!DecodeUtf8(utf8, i, cp)) {
      flush();
      ++i;
      continue;
    }
    if (!IsThai(cp)) {
      flush();
      continue;
    }
    run.push_back(static_cast<thwchar_t>(cp));
    ends.push_back(i - 1);
  }
  flush();
}

}  // namespace

bool SetsWithoutSpaces(char32_t cp) {
  switch (ScriptOf(cp)) {
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_THAI: return true;
    default: return false;
  }
}

bool HasTextWithoutSpaces(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    std::uint32_t cp = 0;
    if (!DecodeUtf8(utf8, i, cp))
      ++i;
    else if (cp >= 0x0E00 && SetsWithoutSpaces(cp))
      return true;
  }
  return false;
}

std::vector<bool> LineBreaks(const std::string& utf8, const std::string& language) {
  static std::once_flag once;
  std::call_once(once, init_linebreak);
  std::vector<char> brks(utf8.size());
  const std::string lang = language.substr(0, 2);
  set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(utf8.data()), utf8.size(), lang.c_str(),
                      brks.data());
  std::vector<bool> allowed(utf8.size(), false);
  for (size_t k = 0; k + 1 < utf8.size(); ++k)
    allowed[k] = brks[k] == LINEBREAK_ALLOWBREAK || brks[k] == LINEBREAK_MUSTBREAK;
  ThaiBreaks(utf8, allowed);
  return allowed;
}

std::vector<std::string> SplitAtBreaks(const std::string& utf8, const std::string& language) {
  const std::vector<bool> allowed = LineBreaks(utf8, language);
  std::vector<std::string> pieces;
  size_t from = 0;
  for (size_t k = 0; k < utf8.size(); ++k)
    if (allowed[k] || k + 1 == utf8.size()) {
      pieces.push_back(utf8.substr(from, k + 1 - from));
      from = k + 1;
    }
  return pieces;
}
