// A page drawn over the page before (only what differs, the background put
// back under the new drawing as it goes) against the same page drawn afresh
// from the background: the page surface, the link map and the window, pixel
// for pixel, after every turn through the sample book (cover, single pages,
// spreads, forward, back and by jumps) and through the fixture book (a tiled
// background, linked pictures), with a control faded up over a turn.
#include <string>
#include <vector>

#include "reader_fixture.h"

namespace {

using namespace fixture;

class Render : public ReaderTest {
 public:
  void StartSample() {
    GreetingSeen();
    SetBookOverride(std::string(QUILLET_BINARY_DIR) + "/sample/guide.book");
    Reader = std::make_unique<TQuillet>();
    Reader->Create();
    ASSERT_TRUE(Reader->BookUsable()) << Reader->Unusable;
    Reader->Show();
    hl::Deliver();
  }

  struct TFrame {
    std::vector<std::uint32_t> Surface, Window;
    std::vector<std::uintptr_t> Links;
  };
  TFrame Capture() const {
    TFrame f;
    const TXif& s = *Reader->Surface->View;
    for (int y = 0; y < s.Height; ++y)
      for (int x = 0; x < s.Width; ++x) f.Surface.push_back(s.PixelAt(x, y));
    f.Window = hl::WindowPixels(Reader->Handle);
    f.Links = Reader->LinkMap->Cells;
    return f;
  }

  // The page as the turn left it, then drawn again afresh.
  void ExpectSameAsFresh(const std::string& what) {
    ASSERT_FALSE(Reader->Repaint.PageDrawn.empty()) << what;  // drawn over the page before
    const TFrame drawn = Capture();
    Reader->Repaint.SurfaceFresh = true;
    Reader->RenderPage();
    const TFrame fresh = Capture();
    ASSERT_EQ(drawn.Surface, fresh.Surface) << what;
    ASSERT_EQ(drawn.Links, fresh.Links) << what;
    ASSERT_EQ(drawn.Window, fresh.Window) << what;
  }

  void Turn(int page) {
    Reader->Book->SetPage(page);
    hl::Deliver();
  }

  // Every spread forward, then back by jumps and to the cover.
  void WalkTheBook() {
    const int last = Reader->Book->PageCount() - 1;
    ASSERT_GT(last, 4);
    for (int step = 0; step < 40 && Page() < last - 1; ++step) {
      const int before = Page();
      Reader->Book->GoNext();
      hl::Deliver();
      ASSERT_GT(Page(), before);
      ExpectSameAsFresh("forward to " + std::to_string(Page()));
    }
    for (int page : {last, last / 2, 0, 3, 1, 2, last - 1, 0}) {
      Turn(page);
      ExpectSameAsFresh("jump to " + std::to_string(page));
    }
  }
};

TEST_F(Render, EveryTurnThroughTheSampleBookIsTheFreshDrawing) {
  StartSample();
  WalkTheBook();
}

TEST_F(Render, EveryTurnThroughTheFixtureBookIsTheFreshDrawing) {
  Start(MakeBook(12));
  WalkTheBook();
  // A corner faded up, then a turn under it.
  Turn(3);
  Move(670, 440);
  Tick(8);
  ASSERT_EQ(Reader->Fade.HoverControl, 2);
  Key(plat::VK_RETURN);
  ExpectSameAsFresh("turn under the corner");
}

}  // namespace
