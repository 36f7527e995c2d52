// The real reader under Wayland compositors. On one with a keyboard and a
// pointer and no X display for the reader, its window shows the page (SDL
// draws there through GLES, in software here) and keys turn it; the
// compositor gone, the page is stored. Under one without input devices
// (weston's headless backend offers no seat), where SDL's Wayland driver
// would crash: with an X display named the reader uses it and says why;
// without one it ends at once with one line saying why no window opens.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "tests/scenarios/scenario_runs.h"
#include "tests/sdl_reader/reader_on_x.h"
#include "tools/common/png_read.h"

namespace {

using namespace readeronx;

struct Place {
  int left = 0, top = 0;
  bool operator==(const Place&) const = default;
};

// weston nested in an X server of its own (its x11 backend takes keyboard
// and pointer from the server), drawing with pixman; the reader gets the
// compositor's socket and no DISPLAY. xdotool and the screen grabs see
// the compositor's output window, which fills the screen.
class ReaderOnWayland : public ReaderOnX {
 protected:
  std::unique_ptr<scenario::TXServer> server_ = std::make_unique<scenario::TXServer>();
  scenario::TChild weston_;
  std::string display_, runtime_;

  void SetUp() override {
    const char* d = std::getenv("DISPLAY");
    display_ = d ? d : "";
    ASSERT_TRUE(server_->Start()) << server_->Error;
    setenv("DISPLAY", server_->Display.c_str(), 1);
    ReaderOnX::SetUp();
    runtime_ = dir_ + "/runtime";
    std::filesystem::create_directories(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    ASSERT_TRUE(weston_.Start({"weston", "--backend=x11-backend.so", "--use-pixman", "--width=1024",
                               "--height=768", "--socket=wayland-qx", "--idle-time=0"},
                              {"XDG_RUNTIME_DIR=" + runtime_}, dir_, -1, true))
        << "weston cannot be started (scripts/setup.sh installs it)";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(runtime_ + "/wayland-qx"); }))
        << "weston did not start";
  }

  void TearDown() override {
    ReaderOnX::TearDown();
    weston_.Stop();
    server_.reset();
    setenv("DISPLAY", display_.c_str(), 1);
  }

  bool StartOnWayland() {
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "wayland-qx", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    unsetenv("DISPLAY");
    const bool started = Start();
    setenv("DISPLAY", server_->Display.c_str(), 1);
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    return started;
  }

  // The view of page as quillet-render draws it.
  TRgbaPicture Rendered(int page) {
    const std::string png = dir_ + "/page.png";
    Shell("'" + std::string(QUILLET_BINARY_DIR) + "/tools/quillet-render' '" + dir_ +
          "/book.bin' --page " + std::to_string(page) + " -o '" + png + "'");
    TRgbaPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPng(png, picture, error)) << error;
    for (std::uint32_t& p : picture.Pixels) p &= 0x00FFFFFFu;
    return picture;
  }

  // Where the compositor's output shows the view (its top-left corner),
  // wherever the shell placed the window: the first marker pixel of both
  // aligns them. Nothing when the view does not fit on screen there or its
  // pixels differ: all of them, or (near) only those around the marker,
  // for a window the pointer is over (weston draws the pointer into its
  // output, and the controls fade in under it).
  std::optional<Place> PlaceOf(const TRgbaPicture& view, std::uint32_t marker, bool near = false) {
    const auto first = [](const std::vector<std::uint32_t>& px, std::uint32_t m) {
      return static_cast<std::ptrdiff_t>(std::find(px.begin(), px.end(), m) - px.begin());
    };
    const std::ptrdiff_t inView = first(view.Pixels, marker);
    if (inView == static_cast<std::ptrdiff_t>(view.Pixels.size())) return std::nullopt;
    const auto screen = sdltest::GrabScreen(0, 0, 1024, 768);
    const std::ptrdiff_t onScreen = first(screen, marker);
    if (onScreen == static_cast<std::ptrdiff_t>(screen.size())) return std::nullopt;
    const int left = static_cast<int>(onScreen % 1024 - inView % view.Width);
    const int top = static_cast<int>(onScreen / 1024 - inView / view.Width);
    if (left < 0 || top < 0 || left + view.Width > 1024 || top + view.Height > 768)
      return std::nullopt;
    const int mx = static_cast<int>(inView % view.Width),
              my = static_cast<int>(inView / view.Width);
    const int x0 = near ? std::max(0, mx - 10) : 0,
              x1 = near ? std::min(view.Width, mx + 50) : view.Width;
    const int y0 = near ? std::max(0, my - 10) : 0,
              y1 = near ? std::min(view.Height, my + 40) : view.Height;
    for (int y = y0; y < y1; ++y)
      if (!std::equal(view.Pixels.begin() + y * view.Width + x0,
                      view.Pixels.begin() + y * view.Width + x1,
                      screen.begin() + (top + y) * 1024 + left + x0))
        return std::nullopt;
    return Place{left, top};
  }

  bool ScreenShows(const TRgbaPicture& view, std::uint32_t marker) {
    return PlaceOf(view, marker).has_value();
  }

  // Waits until the view is on screen (near its marker); its place, or nothing.
  std::optional<Place> WaitForPlace(const TRgbaPicture& view, std::uint32_t marker, int ms = 8000) {
    std::optional<Place> place;
    WaitFor([&] { return (place = PlaceOf(view, marker, true)).has_value(); }, ms);
    return place;
  }

  // The compositor's pointer to an output point. weston's X window fills
  // the screen, but its x11 backend moves its pointer by the steps between
  // X's pointer events, starting from its own (0, 0), and the first event
  // only sets where the steps start: SyncPointer puts both at (0, 0), after
  // which X's pointer and the compositor's are at the same point.
  static void PointerTo(int x, int y) {
    Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
  }
  static void SyncPointer() {
    PointerTo(1, 1);
    PointerTo(0, 0);
  }
};

TEST_F(ReaderOnWayland, ShowsThePageTakesKeysAndStoresThePageWhenTheCompositorGoes) {
  ASSERT_TRUE(StartOnWayland());
  const TRgbaPicture cover = Rendered(0);
  EXPECT_TRUE(WaitFor([&] { return ScreenShows(cover, Marker0); }))
      << "the cover is not on screen\n"
      << Errors();
  // Keys from the compositor's seat: two turns, to the second spread, one
  // at a time. Under a loaded machine a key pressed while weston is still
  // handing its keyboard to the new surface can go to no one: a turn not
  // seen within four seconds is pressed again (a key only slow, not lost,
  // would overshoot, and the next check would say so).
  const auto turnTo = [&](int page, std::uint32_t marker) {
    const TRgbaPicture view = Rendered(page);
    for (int tries = 0; tries < 3; ++tries) {
      Shell("xdotool key Return");
      if (WaitFor([&] { return ScreenShows(view, marker); }, 4000)) return true;
    }
    return false;
  };
  EXPECT_TRUE(turnTo(1, Marker1)) << "the first spread is not on screen\n" << Errors();
  EXPECT_TRUE(turnTo(3, 0x00AA4400)) << "the second spread is not on screen\n" << Errors();
  weston_.Stop();
  EXPECT_EQ(EndedWith(8000), 0) << Errors();
  EXPECT_EQ(ReadSetting(BooksKeyFor("Xvfb Book", "1"), "LastViewedPage"), "3");
}

// The pointer through the compositor's seat. A click on the next-page corner
// turns the page; a press on a control, moved with the button held, leaves
// the window where it is; a press on an empty spot of the page, moved,
// moves the window by as much (the compositor's move: the program cannot
// place its window there), and the page still answers the pointer at its
// new place.
TEST_F(ReaderOnWayland, ThePointerTurnsPagesAndMovesTheWindowByThePage) {
  ASSERT_TRUE(StartOnWayland());
  const std::optional<Place> cover = WaitForPlace(Rendered(0), Marker0);
  ASSERT_TRUE(cover) << "the cover is not on screen\n" << Errors();
  // The next-page corner of the cover (340 x 450) at (320, 430). A click
  // lost while weston hands the pointer to the new surface is made again.
  SyncPointer();
  const auto clickTurns = [&](int x, int y, const TRgbaPicture& view, std::uint32_t marker) {
    std::optional<Place> place;
    for (int tries = 0; tries < 3 && !place; ++tries) {
      PointerTo(x, y);
      Shell("xdotool click 1");
      place = WaitForPlace(view, marker, 4000);
    }
    return place;
  };
  const TRgbaPicture spread = Rendered(1);
  const std::optional<Place> at = clickTurns(cover->left + 320, cover->top + 430, spread, Marker1);
  ASSERT_TRUE(at) << "a click on the corner did not turn the page\n" << Errors();
  EXPECT_EQ(*at, *cover) << "the window moved as it grew";

  // Towards the middle of the output, so that the moved window stays whole
  // on screen.
  const int dx = at->left + 340 < 512 ? 60 : -60, dy = at->top + 225 < 384 ? 40 : -40;
  // A press on the close button (a release there would close), dragged off
  // it over the page and released there: nothing moves, nothing closes.
  PointerTo(at->left + 660, at->top + 20);
  Shell("xdotool mousedown 1");
  PointerTo(at->left + 660 - 100, at->top + 20 + 150);
  PointerTo(at->left + 660 - 100 + dx, at->top + 20 + 150 + dy);
  Shell("xdotool mouseup 1");
  EXPECT_EQ(WaitForPlace(spread, Marker1), at) << "a press on a control moved the window\n"
                                               << Errors();

  // The empty spot (200, 300) of the spread. The compositor starts its move
  // once the reader has answered the press, and moves the window with the
  // pointer's next steps: the pointer goes on stepping until the window has
  // come (the window follows the pointer from where it was pressed).
  const Place moved{at->left + dx, at->top + dy};
  PointerTo(at->left + 200, at->top + 300);
  Shell("xdotool mousedown 1");
  const bool followed = WaitFor([&] {
    PointerTo(at->left + 200 + dx + 1, at->top + 300 + dy);
    PointerTo(at->left + 200 + dx, at->top + 300 + dy);
    return PlaceOf(spread, Marker1, true) == moved;
  });
  Shell("xdotool mouseup 1");
  EXPECT_TRUE(followed) << "a press on the page did not move the window\n" << Errors();
  EXPECT_EQ(WaitForPlace(spread, Marker1), moved) << Errors();

  // At its new place the window takes clicks where its page now is, the
  // first one too: the release over the page above reached the reader (SDL
  // asks the hit test at releases as well), so no button is held.
  PointerTo(moved.left + 670, moved.top + 440);
  Shell("xdotool click 1");
  EXPECT_TRUE(WaitForPlace(Rendered(3), 0x00AA4400)) << "the corner at the new place did not turn\n"
                                                     << Errors();
}

class ReaderUnderSeatlessWayland : public ReaderOnX {
 protected:
  scenario::TChild weston_;
  std::string runtime_, display_;

  void SetUp() override {
    const char* d = std::getenv("DISPLAY");
    display_ = d ? d : "";
    ReaderOnX::SetUp();
    runtime_ = dir_ + "/runtime";
    std::filesystem::create_directories(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    ASSERT_TRUE(weston_.Start(
        {"weston", "--backend=headless-backend.so", "--socket=wayland-ql", "--idle-time=0"},
        {"XDG_RUNTIME_DIR=" + runtime_}, dir_, -1, true))
        << "weston cannot be started (scripts/setup.sh installs it)";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(runtime_ + "/wayland-ql"); }))
        << "weston did not start";
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "wayland-ql", 1);
  }

  void TearDown() override {
    ReaderOnX::TearDown();
    weston_.Stop();
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("DISPLAY", display_.c_str(), 1);
  }
};

TEST_F(ReaderUnderSeatlessWayland, UsesTheXDisplayAndSaysWhy) {
  ASSERT_TRUE(Start());
  EXPECT_FALSE(WindowOfReader().empty()) << "no reader window on X\n" << Errors();
  EXPECT_NE(Errors().find("the Wayland display wayland-ql offers no input seat; X11 is used"),
            std::string::npos)
      << Errors();
  Shell("xdotool key F4");
  EXPECT_EQ(EndedWith(8000), 0);
}

TEST_F(ReaderUnderSeatlessWayland, WithoutAnXDisplayItSaysWhyInOneLine) {
  unsetenv("DISPLAY");
  ASSERT_TRUE(Start());
  EXPECT_EQ(EndedWith(8000), 1);
  EXPECT_EQ(
      Errors(),
      "cannot open a window: the Wayland display offers no input seat (no keyboard or pointer; "
      "WAYLAND_DISPLAY is wayland-ql)\n");
}

}  // namespace
