// Drawing over an underlay against the plain way: the due rectangles given
// their background's pixels first, then the same operations. Random due
// rectangles (overlapping each other and the view's edges) and random
// operations (keyed copies, blends of every kind, opaque copies and fills,
// outlines, single pixels, copies out of the view, early settling), every
// pixel compared, read through the view while attached and after the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "gfx/image_surface.h"
#include "gfx/underlay.h"

namespace {

constexpr int W = 90, H = 50;
constexpr std::uint32_t Key = 0x00F3EAD7;

// A picture whose pixels are random, a third of them the key.
std::unique_ptr<TXif> Picture(std::mt19937& rng, int w, int h) {
  auto p = std::make_unique<TXif>(w, h, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->PutPixel(x, y, rng() % 3 == 0 ? Key : rng() & 0x00FFFFFF);
  return p;
}

std::vector<std::uint32_t> Pixels(const TXif& v) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < v.Height; ++y)
    for (int x = 0; x < v.Width; ++x) out.push_back(v.PixelAt(x, y));
  return out;
}

plat::Rect RandomRect(std::mt19937& rng) {
  const int x = static_cast<int>(rng() % (W + 20)) - 10,
            y = static_cast<int>(rng() % (H + 20)) - 10;
  return {x, y, x + 1 + static_cast<int>(rng() % 40), y + 1 + static_cast<int>(rng() % 25)};
}

// One random operation, the same on both views.
void Operate(std::mt19937& rng, TXif& plain, TXif& over, TUnderlay& underlay) {
  const plat::Rect r = RandomRect(rng);
  const int w = r.right - r.left, h = r.bottom - r.top;
  auto picture = Picture(rng, w, h);
  switch (rng() % 8) {
    case 0:
      picture->CopyKeyedTo(plain, r.left, r.top, Key);
      picture->CopyKeyedTo(over, r.left, r.top, Key);
      break;
    case 1: {
      const std::uint8_t t = static_cast<std::uint8_t>(rng() % 256);
      picture->BlendTo(plain, r.left, r.top, Key, t);
      picture->BlendTo(over, r.left, r.top, Key, t);
      break;
    }
    case 2:
      picture->CopyTo(plain, r.left, r.top);
      picture->CopyTo(over, r.left, r.top);
      break;
    case 3: {
      const std::uint32_t c = rng() & 0x00FFFFFF;
      plain.FillRect(r.left, r.top, r.right, r.bottom, c);
      over.FillRect(r.left, r.top, r.right, r.bottom, c);
      break;
    }
    case 4: {
      const std::uint32_t c = rng() & 0x00FFFFFF;
      plain.FrameRect(r.left, r.top, r.right, r.bottom, c);
      over.FrameRect(r.left, r.top, r.right, r.bottom, c);
      plain.PutPixel(r.left + w / 2, r.top + h / 2, c + 1);
      over.PutPixel(r.left + w / 2, r.top + h / 2, c + 1);
      break;
    }
    case 5: {
      // Out of the view: what is read must be what the plain view holds.
      TXif a(w, h, false), b(w, h, false);
      a.Clear(1);
      b.Clear(1);
      plain.CopyRect(a, 0, 0, w, h, r.left, r.top);
      over.CopyRect(b, 0, 0, w, h, r.left, r.top);
      ASSERT_EQ(Pixels(a), Pixels(b));
      break;
    }
    case 6: underlay.Settle(r); break;
    default:  // a keyed copy inside the view from the view itself
      plain.CopyRectKeyed(plain, 5, 5, 20, 10, 40, 30, Key);
      over.CopyRectKeyed(over, 5, 5, 20, 10, 40, 30, Key);
      break;
  }
}

TEST(Underlay, DrawingOverItIsDrawingOverTheBackgroundPutBackFirst) {
  std::mt19937 rng(20261219);
  auto background = Picture(rng, W, H);
  TUnderlay underlay;
  for (int round = 0; round < 300; ++round) {
    auto stale = Picture(rng, W, H);
    TXif plain(W, H, false), over(W, H, false);
    stale->CopyTo(plain, 0, 0);
    stale->CopyTo(over, 0, 0);
    underlay.Begin(over, *background);
    const int marks = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < marks; ++i) {
      const plat::Rect d = RandomRect(rng);
      underlay.Mark(d);
      background->CopyRect(plain, d.left, d.top, d.right - d.left, d.bottom - d.top, d.left, d.top);
    }
    ASSERT_EQ(Pixels(plain), Pixels(over)) << "round " << round << " marked";
    const int operations = static_cast<int>(rng() % 12);
    for (int i = 0; i < operations; ++i) {
      Operate(rng, plain, over, underlay);
      ASSERT_EQ(Pixels(plain), Pixels(over)) << "round " << round << " operation " << i;
    }
    underlay.End();
    ASSERT_EQ(over.Underlay, nullptr);
    const auto* bits = reinterpret_cast<const std::uint32_t*>(over.Bits);
    const auto* want = reinterpret_cast<const std::uint32_t*>(plain.Bits);
    ASSERT_EQ(std::vector<std::uint32_t>(bits, bits + W * H),
              std::vector<std::uint32_t>(want, want + W * H))
        << "round " << round << " ended";
  }
}

// A background smaller than the view: only the part they share is ever due,
// and a view going away detaches it with nothing written.
TEST(Underlay, OnlyTheSharedPartIsDueAndAReleasedViewDetaches) {
  TXif view(30, 20, false), background(20, 10, false);
  view.Clear(7);
  background.Clear(9);
  TUnderlay underlay;
  underlay.Begin(view, background);
  underlay.Mark({-5, -5, 40, 40});
  EXPECT_TRUE(underlay.Due(19, 9));
  EXPECT_FALSE(underlay.Due(20, 9));
  EXPECT_FALSE(underlay.Due(19, 10));
  EXPECT_EQ(view.PixelAt(19, 9), 9u);
  EXPECT_EQ(view.PixelAt(25, 15), 7u);
  underlay.End();
  EXPECT_EQ(*view.PixelAddress(0, 0), 9u);
  EXPECT_EQ(*view.PixelAddress(20, 0), 7u);

  underlay.Begin(view, background);
  underlay.Mark({0, 0, 5, 5});
  view.SetSize(4, 4, false);
  EXPECT_EQ(view.Underlay, nullptr);
  underlay.End();  // nothing left to put back, nothing written
}

}  // namespace
