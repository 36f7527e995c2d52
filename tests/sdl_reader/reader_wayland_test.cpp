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
#include <thread>

#include "tests/scenarios/scenario_runs.h"
#include "tests/sdl_reader/reader_on_x.h"
#include "tools/common/png_read.h"

namespace {

using namespace readeronx;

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
    ASSERT_TRUE(weston_.Start({"weston", "--backend=x11-backend.so", "--use-pixman", "--width=1024", "--height=768",
                               "--socket=wayland-qx", "--idle-time=0"},
                              {"XDG_RUNTIME_DIR=" + runtime_}, dir_, -1, true))
        << "weston cannot be started (scripts/setup.sh installs it)";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(runtime_ + "/wayland-qx"); })) << "weston did not start";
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
    Shell("'" + std::string(QUILLET_BINARY_DIR) + "/tools/quillet-render' '" + dir_ + "/book.bin' --page " +
          std::to_string(page) + " -o '" + png + "'");
    TRgbaPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPng(png, picture, error)) << error;
    for (std::uint32_t& p : picture.Pixels) p &= 0x00FFFFFFu;
    return picture;
  }

  // Whether the compositor's output shows the view exactly, wherever the
  // shell placed the window: the first marker pixel of both aligns them.
  bool ScreenShows(const TRgbaPicture& view, std::uint32_t marker) {
    const auto first = [](const std::vector<std::uint32_t>& px, std::uint32_t m) {
      return static_cast<std::ptrdiff_t>(std::find(px.begin(), px.end(), m) - px.begin());
    };
    const std::ptrdiff_t inView = first(view.Pixels, marker);
    if (inView == static_cast<std::ptrdiff_t>(view.Pixels.size())) return false;
    const auto screen = sdltest::GrabScreen(0, 0, 1024, 768);
    const std::ptrdiff_t onScreen = first(screen, marker);
    if (onScreen == static_cast<std::ptrdiff_t>(screen.size())) return false;
    const int left = static_cast<int>(onScreen % 1024 - inView % view.Width);
    const int top = static_cast<int>(onScreen / 1024 - inView / view.Width);
    if (left < 0 || top < 0 || left + view.Width > 1024 || top + view.Height > 768) return false;
    for (int y = 0; y < view.Height; ++y)
      if (!std::equal(view.Pixels.begin() + y * view.Width, view.Pixels.begin() + (y + 1) * view.Width,
                      screen.begin() + (top + y) * 1024 + left))
        return false;
    return true;
  }
};

TEST_F(ReaderOnWayland, ShowsThePageTakesKeysAndStoresThePageWhenTheCompositorGoes) {
  ASSERT_TRUE(StartOnWayland());
  const TRgbaPicture cover = Rendered(0);
  EXPECT_TRUE(WaitFor([&] { return ScreenShows(cover, Marker0); })) << "the cover is not on screen\n" << Errors();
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
    ASSERT_TRUE(weston_.Start({"weston", "--backend=headless-backend.so", "--socket=wayland-ql", "--idle-time=0"},
                              {"XDG_RUNTIME_DIR=" + runtime_}, dir_, -1, true))
        << "weston cannot be started (scripts/setup.sh installs it)";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(runtime_ + "/wayland-ql"); })) << "weston did not start";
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
  EXPECT_NE(Errors().find("the Wayland display wayland-ql offers no input seat; X11 is used"), std::string::npos)
      << Errors();
  Shell("xdotool key F4");
  EXPECT_EQ(EndedWith(8000), 0);
}

TEST_F(ReaderUnderSeatlessWayland, WithoutAnXDisplayItSaysWhyInOneLine) {
  unsetenv("DISPLAY");
  ASSERT_TRUE(Start());
  EXPECT_EQ(EndedWith(8000), 1);
  EXPECT_EQ(Errors(),
            "cannot open a window: the Wayland display offers no input seat (no keyboard or pointer; "
            "WAYLAND_DISPLAY is wayland-ql)\n");
}

}  // namespace
