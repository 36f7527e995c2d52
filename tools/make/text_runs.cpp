#include "tools/make/text_runs.h"

#include "tools/common/cp1252.h"

namespace {

hb_unicode_funcs_t* Unicode() { return hb_unicode_funcs_get_default(); }

bool NoScriptOfItsOwn(hb_script_t s) {
  return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

}  // namespace

bool HasNoScript(char32_t cp) { return NoScriptOfItsOwn(hb_unicode_script(Unicode(), cp)); }

bool ClingsToPrevious(char32_t cp) {
  if (cp == 0x200C || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) ||
      (cp >= 0xE0100 && cp <= 0xE01EF))
    return true;
  const hb_unicode_general_category_t c = hb_unicode_general_category(Unicode(), cp);
  return c == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         c == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
         c == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

std::vector<TTextRun> SplitRuns(std::string_view utf8,
                                const std::function<int(char32_t, int)>& faceOf) {
  std::vector<TTextRun> runs;
  bool scriptKnown = false;  // the last run has a script of its own
  for (size_t at = 0; at < utf8.size();) {
    const size_t begin = at;
    std::uint32_t cp = 0;
    if (!DecodeUtf8(utf8, at, cp)) break;
    const hb_script_t script = hb_unicode_script(Unicode(), cp);
    const bool clings = ClingsToPrevious(cp) && !runs.empty();
    const int face = clings ? runs.back().Face : faceOf(cp, runs.empty() ? -1 : runs.back().Face);
    if (!runs.empty() && runs.back().Face == face &&
        (clings || NoScriptOfItsOwn(script) || !scriptKnown || runs.back().Script == script)) {
      TTextRun& r = runs.back();
      r.End = at;
      if (!scriptKnown && !NoScriptOfItsOwn(script)) {
        r.Script = script;
        scriptKnown = true;
      }
      continue;
    }
    TTextRun r;
    r.Begin = begin;
    r.End = at;
    r.Face = face;
    scriptKnown = !NoScriptOfItsOwn(script);
    r.Script = scriptKnown ? script : HB_SCRIPT_LATIN;
    runs.push_back(r);
  }
  for (TTextRun& r : runs) r.Rtl = hb_script_get_horizontal_direction(r.Script) == HB_DIRECTION_RTL;
  return runs;
}

bool FirstStrongIsRtl(std::string_view utf8) {
  for (size_t at = 0; at < utf8.size();) {
    std::uint32_t cp = 0;
    if (!DecodeUtf8(utf8, at, cp)) return false;
    const hb_script_t script = hb_unicode_script(Unicode(), cp);
    if (NoScriptOfItsOwn(script)) continue;
    return hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL;
  }
  return false;
}
