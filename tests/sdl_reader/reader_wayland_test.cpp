// The real reader under a Wayland compositor without input devices (weston's
// headless backend offers no seat), where SDL's Wayland driver would crash:
// with an X display named the reader uses it and says why; without one it
// ends at once with one line saying why no window opens.
#include <chrono>
#include <thread>

#include "tests/scenarios/scenario_runs.h"
#include "tests/sdl_reader/reader_on_x.h"

namespace {

using namespace readeronx;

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
