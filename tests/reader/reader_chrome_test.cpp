// Hidden controls: their layout, the fade, auto-repeat, leaving the window,
// and the page slider.
#include <algorithm>
#include <cmath>

#include "book/interface_pictures.h"
#include "tests/reader/reader_fixture.h"

namespace fixture {
namespace {

using Fade = ReaderTest;
using Slider = ReaderTest;
using Chrome = ReaderTest;

// Records Fade.Level at every tick until the fade is idle again, checking that
// each Tick is exactly one step.
std::vector<double> LevelsUntilIdle(ReaderTest& t, TQuillet& r) {
  std::vector<double> levels;
  for (int guard = 0; guard < 400 && r.Fade.Step != FadeIdle; ++guard) {
    const int before = r.Fade.Step;
    t.Tick();
    EXPECT_TRUE(r.Fade.Step == before + 1 || r.Fade.Step == FadeIdle) << before;
    levels.push_back(r.Fade.Level);
  }
  return levels;
}

TEST_F(Fade, LevelsRiseHoldAndFall) {
  Start(MakeBook());
  Move(20, 20);  // the About button: control 1, up to 80 %
  ASSERT_EQ(Reader->Fade.HoverControl, 1);
  ASSERT_EQ(Reader->Fade.Step, -10);
  const std::vector<double> levels = LevelsUntilIdle(*this, *Reader);
  std::vector<double> expected;
  for (int i = 1; i <= 9; ++i) expected.push_back(8.0 * i);        // 8 .. 72
  expected.push_back(72);                                          // step 0
  for (int i = 0; i < 80; ++i) expected.push_back(80);             // the hold
  for (int i = 1; i <= 40; ++i) expected.push_back(80 - 2.0 * i);  // 78 .. 0
  expected.push_back(0);                                           // over
  ASSERT_EQ(levels.size(), expected.size());
  for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], expected[i], 1e-9) << i;
  EXPECT_EQ(Reader->Fade.Step, FadeIdle);
}

TEST_F(Fade, CornersAndTheSliderRiseToHalf) {
  Start(MakeBook());
  Move(330, 430);  // next-page corner
  ASSERT_EQ(Reader->Fade.HoverControl, 2);
  Tick(20);
  EXPECT_EQ(Reader->Fade.Level, 50);
}

TEST_F(Fade, TheHoveredControlIsBlendedOverThePage) {
  Start(MakeBook());
  Move(12, 440);  // previous-page corner
  Tick(20);       // fully shown: transparency (100 - 50) * 2.5 = 125
  // Somewhere in the corner picture the overlay is not transparent (0).
  bool changed = false;
  for (int x = 1; x < 48 && !changed; ++x)
    for (int y = 402; y < 449 && !changed; ++y)
      changed =
          Reader->HitMap.Overlay->PixelAt(x, y) != 0 && Pixel(x, y) != Reader->Surface->Pixel(x, y);
  EXPECT_TRUE(changed);
  // Only the hovered control is revealed: the About button's area is the page.
  EXPECT_EQ(Pixel(20, 20), Reader->Surface->Pixel(20, 20));
}

// The window as a plain repaint would draw it: the page surface copied,
// then the overlay blended over the copy in place, inside the rectangle the
// reader says it shows blended, with the weight it blends with.
std::vector<std::uint32_t> PlainRepaint(TQuillet& r) {
  TXif frame(r.Surface->Width(), r.Surface->Height(), false);
  frame.CopyFrom(*r.Surface->View, 0, 0);
  const plat::Rect& b = r.Repaint.Blended;
  if (b.right > b.left && b.bottom > b.top)
    r.HitMap.Overlay->BlendRect(frame, b.left, b.top, b.right - b.left, b.bottom - b.top, b.left,
                                b.top, 0, r.Repaint.BlendedWeight);
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < frame.Height; ++y)
    for (int x = 0; x < frame.Width; ++x) pixels.push_back(frame.PixelAt(x, y));
  return pixels;
}

// Every fade frame, pixel for pixel, against the plain repaint: through a
// whole fade, a page turn while a corner is up, a change of control, the
// slider's thumb moving under the pointer, and an exposure. The blended
// rectangle is the hovered control's (right edge excluded, bottom row
// included).
TEST_F(Fade, EveryFrameIsThePlainRepaint) {
  Start(MakeBook(75));
  Key(plat::VK_RETURN);  // the spread
  int blended = 0;
  auto check = [&](const char* what, int step) {
    // A change not painted yet (a tick shows a change made since the paint
    // before only at the next paint) leaves the window at the frame before.
    const plat::Rect& u = Reader->Repaint.Unshown;
    if (u.right > u.left || !Reader->Repaint.UnshownRects.empty()) return;
    const plat::Rect& b = Reader->Repaint.Blended;
    if (b.right > b.left) {
      ++blended;
      const TClickRegion* c = Reader->HitMap.FindRegion(Reader->Fade.HoverControl);
      ASSERT_TRUE(c);
      EXPECT_EQ(b.left, c->Bounds.left);
      EXPECT_EQ(b.top, c->Bounds.top);
      EXPECT_EQ(b.right, std::min(c->Bounds.right, Reader->Surface->Width()));
      EXPECT_EQ(b.bottom, std::min(c->Bounds.bottom + 1, Reader->Surface->Height()));
    }
    ASSERT_EQ(hl::WindowPixels(Reader->Handle), PlainRepaint(*Reader))
        << what << " " << step << " step " << Reader->Fade.Step;
  };
  Move(670, 440);  // the next-page corner
  ASSERT_EQ(Reader->Fade.HoverControl, 2);
  for (int i = 0; i < 15; ++i) {
    Tick();
    check("fade in", i);
  }
  Key(plat::VK_RETURN);  // a new spread under the corner
  check("page turn", 0);
  Tick();
  check("page turn", 1);
  Move(670, 225);  // the slider, mid-hold of the corner: its own fade
  ASSERT_NE(Reader->Fade.HoverControl, 2);
  for (int i = 0; i < 5; ++i) {
    Tick();
    check("slider", i);
  }
  Press(670, 225);
  for (int y = 230; y < 300; y += 14) {
    Move(670, y);  // the thumb moves inside the blended region
    check("drag", y);
    Tick();
    check("drag tick", y);
  }
  Release(670, 300);
  plat::InvalidateRect(Reader->Handle, nullptr, false);
  plat::UpdateWindow(Reader->Handle);
  check("exposed", 0);
  Move(20, 20);  // the About button, then its fade to the end
  for (int i = 0; i < 140 && Reader->Fade.Step != FadeIdle; ++i) {
    Tick();
    check("about", i);
  }
  EXPECT_EQ(Reader->Fade.Step, FadeIdle);
  EXPECT_GT(blended, 100);
}

TEST_F(Fade, MovingKeepsTheControlsUpAndAnotherControlStartsAgain) {
  Start(MakeBook());
  Move(20, 20);
  Tick(50);
  ASSERT_EQ(Reader->Fade.Step, 40);
  Move(21, 21);  // same control: back to the start of the hold
  EXPECT_EQ(Reader->Fade.Step, 0);
  Tick();
  EXPECT_EQ(Reader->Fade.Level, 80);
  Move(330, 430);  // another control: its fade starts from the beginning
  EXPECT_EQ(Reader->Fade.HoverControl, 2);
  EXPECT_EQ(Reader->Fade.Step, -10);
}

TEST_F(Fade, LeavingDuringTheHoldHidesAtTheNextTick) {
  Start(MakeBook());
  Move(20, 20);
  Tick(20);
  ASSERT_EQ(Reader->Fade.Step, 10);
  hl::MovePointer(5, 5);  // outside the window (it is at 172, 159)
  hl::Deliver();
  Tick();
  EXPECT_EQ(Reader->Fade.Step, 120);
  EXPECT_EQ(Reader->Fade.Level, 0);
  Tick();
  EXPECT_EQ(Reader->Fade.Step, FadeIdle);
}

TEST_F(Fade, LeavingDuringTheFadeInDoesNotShortenIt) {
  Start(MakeBook());
  Move(20, 20);
  Tick(4);
  ASSERT_EQ(Reader->Fade.Step, -6);
  hl::MovePointer(5, 5);
  hl::Deliver();
  std::vector<double> levels;
  for (int i = 0; i < 7; ++i) {
    Tick();
    levels.push_back(Reader->Fade.Level);
  }
  // -5 .. -1, 0, then the first tick of the hold (80) ...
  EXPECT_EQ(levels, (std::vector<double>{40, 48, 56, 64, 72, 72, 80}));
  Tick();  // ... whose next tick finds the pointer outside: gone
  EXPECT_EQ(Reader->Fade.Level, 0);
}

TEST_F(Fade, AHeldCornerRepeatsFromTheTwentyFirstTick) {
  Start(MakeBook());
  Key(plat::VK_RETURN);
  ASSERT_EQ(Page(), 1);
  Move(670, 440);
  Tick(2);
  Press(670, 440);
  ASSERT_EQ(Page(), 3);  // the press itself
  Tick(20);
  EXPECT_EQ(Page(), 3);
  Tick();
  EXPECT_EQ(Page(), 5);
  Tick();
  EXPECT_EQ(Page(), 7);
  Release(670, 440);
  Tick(30);
  EXPECT_EQ(Page(), 7);
}

TEST_F(Fade, APressRightAfterTheMoveStillWaitsTwentyTicks) {
  Start(MakeBook());
  Key(plat::VK_RETURN);
  Move(670, 440);
  Press(670, 440);  // no tick between moving there and pressing
  ASSERT_EQ(Page(), 3);
  Tick(20);
  EXPECT_EQ(Page(), 3);
  Tick();
  EXPECT_EQ(Page(), 5);
}

TEST_F(Fade, RepeatingIntoTheEndStopsAtTheMessage) {
  WriteSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage", "9");
  Start(MakeBook());
  Move(670, 440);
  Tick(2);
  Press(670, 440);
  ASSERT_EQ(Page(), 11);
  Tick(25);
  EXPECT_EQ(Page(), 11);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "THE END");
  EXPECT_FALSE(Reader->Pointer.ButtonDown);
}

TEST_F(Chrome, LayoutOfASinglePage) {
  Start(MakeBook());
  ASSERT_EQ(WindowWidth(), 340);
  // Slider x 320..339 from y 55 (below the 54-high close picture) to 394.
  EXPECT_EQ(Reader->Slider.left, 320);
  EXPECT_EQ(Reader->Slider.right, 340);
  EXPECT_EQ(Reader->Slider.top, 55);
  EXPECT_EQ(Reader->Slider.bottom, 395);
  EXPECT_EQ(Reader->HitMap.ControlAt(320, 100), 5);
  EXPECT_EQ(Reader->HitMap.ControlAt(319, 100), 0);
  EXPECT_EQ(Reader->HitMap.ControlAt(339, 394), 5);
  // Close x 286..339, minimise 230..284, one column of nothing between.
  EXPECT_EQ(Reader->HitMap.ControlAt(286, 10), 4);
  EXPECT_EQ(Reader->HitMap.GroupAt(286, 10), 1);
  EXPECT_EQ(Reader->HitMap.ControlAt(339, 53), 4);
  EXPECT_EQ(Reader->HitMap.ControlAt(285, 10), 0);
  EXPECT_EQ(Reader->HitMap.ControlAt(284, 10), 4);
  EXPECT_EQ(Reader->HitMap.GroupAt(284, 10), 2);
  EXPECT_EQ(Reader->HitMap.ControlAt(230, 10), 4);
  EXPECT_EQ(Reader->HitMap.ControlAt(229, 10), 0);
  // Corners: triangles with legs of 150.
  EXPECT_EQ(Reader->HitMap.ControlAt(3, 447), 3);
  EXPECT_EQ(Reader->HitMap.ControlAt(100, 350), 0);  // above the hypotenuse
  EXPECT_EQ(Reader->HitMap.ControlAt(336, 447), 2);
  // Left column: About 104 x 53 at (1, 1), print and back 23 high below.
  EXPECT_EQ(Reader->HitMap.ControlAt(1, 1), 1);
  EXPECT_EQ(Reader->HitMap.GroupAt(104, 53), 1);
  EXPECT_EQ(Reader->HitMap.ControlAt(105, 10), 0);
  EXPECT_EQ(Reader->HitMap.GroupAt(10, 54), 2);
  EXPECT_EQ(Reader->HitMap.GroupAt(10, 77), 4);
  EXPECT_EQ(Reader->HitMap.ControlAt(10, 100), 0);
  // The next corner's fade region starts below the slider.
  const TClickRegion* next = Reader->HitMap.FindRegion(2);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Bounds.top, 396);
}

// Rows of the thumb: where column l + 2 (the thumb's frame) is 1, between
// the slider frame's top and bottom rows.
std::pair<int, int> ThumbRows(const TQuillet& r) {
  int first = -1, last = -1;
  const int x = r.Slider.left + 2;
  for (int y = r.Slider.top + 2; y < r.Slider.bottom; ++y)
    if (r.HitMap.Overlay->PixelAt(x, y) == 1) {
      if (first < 0) first = y;
      last = y;
    }
  return {first, last};
}

TEST_F(Slider, GeometryAndThumbsOfASeventyFivePageBook) {
  Start(MakeBook(75));
  // Slider from y 55 to 395 (H 340, step 4.533...).
  EXPECT_EQ(Reader->Slider.top, 55);
  EXPECT_EQ(Reader->Slider.bottom, 395);
  EXPECT_EQ(ThumbRows(*Reader), (std::pair<int, int>{58, 63}));  // page 0
  Key(plat::VK_RETURN);
  ASSERT_EQ(Reader->Slider.left, 660);                           // the spread: x 660..679
  EXPECT_EQ(ThumbRows(*Reader), (std::pair<int, int>{60, 65}));  // page 1
  Reader->Book->SetPage(74);
  EXPECT_EQ(ThumbRows(*Reader), (std::pair<int, int>{388, 393}));  // page 74
  const int l = Reader->Slider.left;
  // Inside the thumb white, the trough light grey, the frame 1.
  EXPECT_EQ(Reader->HitMap.Overlay->PixelAt(l + 5, 390), 0xFFFFFFu);
  EXPECT_EQ(Reader->HitMap.Overlay->PixelAt(l + 5, 200), 0xDDDDDDu);
  EXPECT_EQ(Reader->HitMap.Overlay->PixelAt(678, 200), 0xDDDDDDu);
  EXPECT_EQ(Reader->HitMap.Overlay->PixelAt(l, 200), 1u);
  EXPECT_EQ(Reader->HitMap.Overlay->PixelAt(679, 200), 1u);
  EXPECT_EQ(Reader->HitMap.Overlay->PixelAt(l + 5, 56), 1u);
  EXPECT_EQ(Reader->HitMap.Overlay->PixelAt(l + 5, 395), 1u);
  // The hit area ends one row above the drawn bottom.
  EXPECT_EQ(Reader->HitMap.ControlAt(670, 394), 5);
  EXPECT_NE(Reader->HitMap.ControlAt(670, 395), 5);
}

TEST_F(Slider, APressPicksThePageAndADragFollows) {
  Start(MakeBook(75));
  Key(plat::VK_RETURN);
  Press(670, 225);  // 170 below the top: 170 / (340 / 75) = 37.5
  EXPECT_EQ(Page(), 37);
  EXPECT_TRUE(Reader->Pointer.SliderDragging);
  Move(670, 300);  // (300 - 55) / 4.533 = 54.04
  EXPECT_EQ(Page(), 54);
  Move(670, 40);  // above the slider: page 0 (the cover, narrower window)
  EXPECT_EQ(Page(), 0);
  Release(100, 200);
  EXPECT_FALSE(Reader->Pointer.SliderDragging);
}

TEST_F(Slider, DraggingPastTheBottomRaisesTheEnd) {
  Start(MakeBook(75));
  Key(plat::VK_RETURN);
  Press(670, 390);
  EXPECT_EQ(Page(), 73);  // 335 / 4.533 = 73.9
  Move(670, 395);         // 340 / 4.533 = 75: past the last page
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "THE END");
  EXPECT_EQ(Page(), 73);
  // The end of the book ended the drag: moving on, the page stays.
  EXPECT_FALSE(Reader->Pointer.SliderDragging);
  Move(670, 200);
  EXPECT_EQ(Page(), 73);
}

TEST_F(Chrome, ControlsLieUnderALinkStayAllButInvisible) {
  Start(MakeBook());
  const plat::Point link = LinkPoint(LinkIndex("#ch5"));
  Move(link.x, link.y);
  EXPECT_EQ(RevealLevel, 1);
  EXPECT_EQ(hl::Cursor(), hl::CursorShape::Hand);
  Move(200, 300);
  EXPECT_EQ(RevealLevel, 80);
  EXPECT_EQ(hl::Cursor(), hl::CursorShape::Arrow);
}

}  // namespace
}  // namespace fixture
