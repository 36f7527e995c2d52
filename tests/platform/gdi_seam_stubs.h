#pragma once

#include <cstdint>
#include <vector>

#include "platform/common/seams.h"

namespace gdi_test {

// A fake window the stand-in seam understands: its handle is its address.
struct StubWindow {
  static constexpr std::uint32_t kMagic = 0x57494E44;
  std::uint32_t magic = kMagic;
  int width, height;
  std::vector<std::uint32_t> pixels;  // top row first, 0x00RRGGBB
  std::vector<plat::Rect> changes;
  StubWindow(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
  plat::HWND Handle() { return reinterpret_cast<plat::HWND>(this); }
};

// True while the stand-in seam is the one linked (not the windowing half's).
inline bool UsingStubSeam() {
  StubWindow probe(1, 1);
  return plat::detail::WindowBackingStore(probe.Handle()).pixels == probe.pixels.data();
}

}  // namespace gdi_test
