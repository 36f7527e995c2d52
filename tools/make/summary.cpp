#include <cstdio>

#include "tools/make/typeset.h"

std::string FormatSummary(const TLayoutSummary& s) {
  char line[256];
  std::string out;
  std::snprintf(line, sizeof line, "%d pages, %d pictures; hyphenation: %s\n", s.Pages, s.Pictures,
                s.Hyphenation.c_str());
  out += line;
  if (!s.Fallbacks.empty()) {
    out += "fallback faces:";
    for (size_t i = 0; i < s.Fallbacks.size(); ++i)
      out += (i ? ", " : " ") + s.Fallbacks[i].first + " for " +
             std::to_string(s.Fallbacks[i].second) +
             (s.Fallbacks[i].second == 1 ? " character" : " characters");
    out += "\n";
  }
  const double share = s.JustifiedLines ? 100.0 * s.WithinLoose / s.JustifiedLines : 100.0;
  std::snprintf(
      line, sizeof line,
      "justified lines: %d, %.1f %% with every gap within %.1f x the space; largest gap ratio %.2f",
      s.JustifiedLines, share, LooseGap, s.LargestGap);
  out += line;
  if (s.LargestGapPage >= 0) out += " (page " + std::to_string(s.LargestGapPage) + ")";
  out += "; " + std::to_string(s.HyphenatedLines) + " lines end in a hyphen\n";
  if (s.EmptiestPage >= 0) {
    std::snprintf(line, sizeof line, "emptiest page: %d, %.0f %% of its text area used",
                  s.EmptiestPage, 100.0 * s.EmptiestFill);
    out += line;
  } else {
    out += "emptiest page: none (every page ends a chapter)";
  }
  if (s.EmptiestChapterEnd >= 0) {
    std::snprintf(line, sizeof line, "; shortest chapter end: page %d, %.0f %%",
                  s.EmptiestChapterEnd, 100.0 * s.ChapterEndFill);
    out += line;
  }
  return out + "\n";
}
