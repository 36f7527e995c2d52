#include "platform/sdl/sdl_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plat::sdl {

namespace {

// A whole number of at least 1 in text, else 0.
long WholeNumber(const char* text) {
  if (!text || !*text) return 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The whole text must be used up, so "2x" gives 0.
  return end && *end == '\0' && v >= 1 ? v : 0;
}

int FromDpi(double dpi) {
  if (!(dpi >= 144) || !std::isfinite(dpi)) return 0;
  // The cap comes before the cast, so a huge dpi cannot overflow the int.
  return static_cast<int>(std::min<double>(MaxScale, std::floor(dpi / 96 + 0.5)));
}

}  // namespace

int ChooseScale(const ScaleHints& h) {
  const long ours = WholeNumber(h.quilletScale);
  if (ours >= 1 && ours <= MaxScale) return static_cast<int>(ours);
  if (const long gdk = WholeNumber(h.gdkScale))
    return static_cast<int>(std::min<long>(gdk, MaxScale));
  if (h.xftDpi > 0) return std::max(1, FromDpi(h.xftDpi));  // the desktop's own word
  if (const int n = FromDpi(h.displayDpi)) return n;
  return 1;
}

std::string QuilletScaleProblem(const char* text) {
  if (!text || !*text) return {};
  const long v = WholeNumber(text);
  if (v >= 1 && v <= MaxScale) return {};
  return std::string("QUILLET_SCALE=\"") + text + "\" is not a whole number from 1 to " +
         std::to_string(MaxScale) + "; the desktop's scale is used";
}

int ScaleThatFits(int scale, int width, int height, int areaWidth, int areaHeight) {
  int n = std::max(1, scale);
  // 64-bit products: a book's side times the scale stays far from overflow.
  while (n > 1 && (static_cast<long long>(width) * n > areaWidth ||
                   static_cast<long long>(height) * n > areaHeight))
    --n;
  return n;
}

double XftDpiOf(const char* resources) {
  if (!resources) return 0;
  static const char key[] = "Xft.dpi:";
  for (const char* line = resources; *line;) {
    const char* next = std::strchr(line, '\n');
    // The first matching line decides, even when its value is unusable.
    if (std::strncmp(line, key, sizeof key - 1) == 0) {
      char* end = nullptr;
      const double v = std::strtod(line + sizeof key - 1, &end);
      return end != line + sizeof key - 1 && v > 0 && std::isfinite(v) ? v : 0;
    }
    if (!next) break;
    line = next + 1;
  }
  return 0;
}

}  // namespace plat::sdl
