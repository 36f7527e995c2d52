// Start-up, width switching, the page's way to the screen and shutdown.
#include "tests/app/reader_fixture.h"

namespace fixture {
namespace {

using StartUp = ReaderTest;

TEST_F(StartUp, CentresTheSpreadThenNarrowsToTheCoverKeepingTheLeftEdge) {
  Start(MakeBook());
  hl::WindowView v = View();
  // Centred as a 680-wide spread on 1024 x 768: (172, 159); then narrowed.
  EXPECT_EQ(v.rect.left, 172);
  EXPECT_EQ(v.rect.top, 159);
  EXPECT_EQ(v.rect.right - v.rect.left, 340);
  EXPECT_EQ(v.rect.bottom - v.rect.top, 450);
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.style, plat::WS_SYSMENU);  // no caption, no border
  EXPECT_EQ(v.caption, "Fixture Book - quillet");
  EXPECT_EQ(Pixel(MarkerX + 1, MarkerY + 1), MarkerColor(0));

  Key(plat::VK_RETURN);
  v = View();
  EXPECT_EQ(Page(), 1);
  EXPECT_EQ(v.rect.left, 172);
  EXPECT_EQ(v.rect.top, 159);
  EXPECT_EQ(v.rect.right - v.rect.left, 680);
  EXPECT_EQ(Pixel(MarkerX + 1, MarkerY + 1), MarkerColor(1));
  EXPECT_EQ(Pixel(340 + MarkerX + 1, MarkerY + 1), MarkerColor(2));
}

}  // namespace
}  // namespace fixture
