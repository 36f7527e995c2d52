// Stand-ins for the windowing half's seam, so the graphics tests link and can
// watch what reaches a window. Weak: the real definitions win once they are
// part of the same program.
#include "gdi_seam_stubs.h"


namespace plat::detail {

__attribute__((weak)) WindowPixels WindowBackingStore(HWND w) {
  auto* stub = reinterpret_cast<gdi_test::StubWindow*>(w);
  if (!stub || stub->magic != gdi_test::StubWindow::kMagic) return {};
  return {stub->pixels.data(), stub->width, stub->height};
}

__attribute__((weak)) void WindowPixelsChanged(HWND w, const Rect& changed) {
  auto* stub = reinterpret_cast<gdi_test::StubWindow*>(w);
  if (!stub || stub->magic != gdi_test::StubWindow::kMagic) return;
  stub->changes.push_back(changed);
}

__attribute__((weak)) Size ScreenSize() { return {1024, 768}; }

}  // namespace plat::detail
