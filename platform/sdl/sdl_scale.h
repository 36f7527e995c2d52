// The SDL backend's whole-number scale for high-resolution desktops: every
// pixel of a window is shown as an n x n block on screen, while everything
// the portable code sees (window places and sizes, the pointer, the screen)
// stays in its own pixels. Plain C++: the choice is tested without a display.
#pragma once

#include <string>

namespace plat::sdl {

inline constexpr int MaxScale = 8;

// What the desktop says about its scale.
struct ScaleHints {
  const char* quilletScale = nullptr;  // QUILLET_SCALE: ours, overrides the rest
  const char* gdkScale = nullptr;      // GDK_SCALE: the desktop's whole-number scale
  double xftDpi = 0;                   // Xft.dpi of the X resources; 0 when not set
  double displayDpi = 0;               // SDL's figure where it is the desktop's scale; else 0
};

// The first of: QUILLET_SCALE when a whole number 1..MaxScale; GDK_SCALE when
// a whole number of at least 1 (capped at MaxScale); from Xft.dpi, then from
// the display's dpi: 1 below 144, else dpi / 96 rounded (144 and 192 give 2,
// 240 and 288 give 3); else 1. Text that is not a whole number is passed over.
int ChooseScale(const ScaleHints& hints);

// What is wrong with QUILLET_SCALE's text, for a line on standard error;
// empty when it is unset, empty or a whole number from 1 to MaxScale.
std::string QuilletScaleProblem(const char* text);

// The largest scale up to `scale` (at least 1) at which a window of
// width x height fits an area of areaWidth x areaHeight.
int ScaleThatFits(int scale, int width, int height, int areaWidth, int areaHeight);

// Xft.dpi from the X resource text (the RESOURCE_MANAGER property: lines
// "name:\tvalue"); 0 when it is missing or not a positive number.
double XftDpiOf(const char* resources);

// The scale in force (1 before the video part starts or without a display).
int Scale();

}  // namespace plat::sdl
