// The real quillet-reader on an X server (Xvfb, no window manager): it starts
// with a book.bin in its working directory, shows its window centred and
// borderless, turns a page on a key sent with xdotool and ends on F4 with
// status 0, having stored its page.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fonts.h"
#include "tests/sdl_reader/reader_on_x.h"
#include "tools/common/png_read.h"

namespace {

using namespace readeronx;

TEST_F(ReaderOnX, StartsCentredBorderlessTurnsOnAKeyAndStoresThePageOnF4) {
  ASSERT_TRUE(Start());
  const std::string id = WindowTitled("Xvfb Book");
  ASSERT_FALSE(id.empty()) << "no reader window";

  // Centred as a 680 x 450 spread on the 1024 x 768 screen, narrowed to the cover.
  const std::string geometry = Shell("xdotool getwindowgeometry " + id);
  EXPECT_NE(geometry.find("Position: 172,159"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 340x450"), std::string::npos) << geometry;
  // Borderless: the window asks for no decorations.
  const std::string hints = Shell("xprop -id " + id + " _MOTIF_WM_HINTS 2>/dev/null");
  EXPECT_NE(hints.find("_MOTIF_WM_HINTS"), std::string::npos) << hints;
  EXPECT_EQ(hints.find("not found"), std::string::npos) << hints;

  // The cover: its marker at (125, 25), the black frame, white page.
  std::vector<std::uint32_t> cover;
  ASSERT_TRUE(WaitFor([&] {
    cover = sdltest::GrabScreen(172, 159, 340, 450);
    return !cover.empty() && cover[30 * 340 + 130] == Marker0;
  })) << "the cover did not show";
  EXPECT_EQ(cover[200 * 340 + 0], 0u);
  EXPECT_EQ(cover[200 * 340 + 200], 0xFFFFFFu);

  Shell("xdotool key Return");
  std::vector<std::uint32_t> spread;
  ASSERT_TRUE(WaitFor([&] {
    spread = sdltest::GrabScreen(172, 159, 680, 450);
    return !spread.empty() && spread[30 * 680 + 130] == Marker1 &&
           spread[30 * 680 + 340 + 130] == Marker2;
  })) << "the first spread did not show";
  EXPECT_NE(sdltest::GrabScreen(172, 159, 340, 450), cover);

  Shell("xdotool key F4");
  EXPECT_EQ(EndedWith(8000), 0);
  EXPECT_EQ(ReadSetting(BooksKeyFor("Xvfb Book", "1"), "LastViewedPage"), "1");
}

// The keypad's arrows with NumLock off are the arrows: Down turns forward,
// Up back.
TEST_F(ReaderOnX, KeypadArrowsTurnThePagesWithNumLockOff) {
  ASSERT_TRUE(Start());
  const std::string id = WindowOfReader();
  ASSERT_FALSE(id.empty()) << "no reader window";
  Shell("xdotool key KP_Down");
  ASSERT_TRUE(WaitFor([&] {
    const auto spread = sdltest::GrabScreen(172, 159, 680, 450);
    return !spread.empty() && spread[30 * 680 + 130] == Marker1;
  })) << "keypad Down did not turn the page";
  Shell("xdotool key KP_Down KP_Up");
  Shell("xdotool key F4");
  EXPECT_EQ(EndedWith(8000), 0);
  EXPECT_EQ(ReadSetting(BooksKeyFor("Xvfb Book", "1"), "LastViewedPage"), "1");
}

// Bytes as xprop writes them in its 8x format.
std::string Hex(const std::string& bytes) {
  std::string hex;
  for (unsigned char c : bytes) {
    char b[8];
    std::snprintf(b, sizeof b, hex.empty() ? "0x%x" : ", 0x%x", c);
    hex += b;
  }
  return hex;
}

// The title in the desktop's two title properties: _NET_WM_NAME holds it as
// UTF-8 and WM_NAME as text that decodes to the same characters (a Latin-1
// STRING when every character is one), for every character of the code
// page the book's texts are in.
TEST_F(ReaderOnX, TheTitleReachesTheDesktopForEveryCodePageCharacter) {
  std::string every = "Rivers \x96 a \x91walk\x92 ", latin1 = "Caf\xE9 \xAB\xE0 la carte\xBB";
  for (int c = 0x21; c <= 0xFF; ++c) {
    if (c == '"' || c == '\\' || c == 0x7F ||
        (c >= 0x80 && c < 0xA0 && std::strchr("\x81\x8D\x8F\x90\x9D", c)))
      continue;  // quote and backslash are ASCII like the rest; the others are no characters
    every += static_cast<char>(c);
  }
  for (const auto& [title, type] : {std::pair{every, "UTF8_STRING"}, std::pair{latin1, "STRING"}}) {
    SCOPED_TRACE(type);
    WriteFixture(FixtureBook(title));
    ASSERT_TRUE(Start());
    const std::string id = WindowOfReader();
    ASSERT_FALSE(id.empty()) << "no reader window";
    const std::string caption = title + " - quillet";
    const std::string utf8 = plat::Cp1252ToUtf8(caption.data(), caption.size());
    // WM_NAME's bytes: the UTF-8 text, or the Latin-1 one (the code page's
    // bytes themselves, as none is an extra).
    const std::string wmName = std::string(type) == "STRING" ? caption : utf8;
    EXPECT_EQ(Shell("xprop -id " + id + " -f _NET_WM_NAME 8x _NET_WM_NAME"),
              "_NET_WM_NAME(UTF8_STRING) = " + Hex(utf8) + "\n");
    EXPECT_EQ(Shell("xprop -id " + id + " -f WM_NAME 8x WM_NAME"),
              "WM_NAME(" + std::string(type) + ") = " + Hex(wmName) + "\n");
    Shell("xdotool key F4");
    EXPECT_EQ(EndedWith(8000), 0);
  }
}

// A message window is transient for the reader (the desktop keeps it above
// the reader and gives it no entry of its own) and carries its caption.
TEST_F(ReaderOnX, MessageWindowsAreTransientForTheReaderWithTheirCaption) {
  ASSERT_TRUE(Start());
  const std::string reader = WindowOfReader();
  ASSERT_FALSE(reader.empty()) << "no reader window";
  Shell("xdotool mousemove 222 184 click 1");  // the About button at (50, 25)
  std::string about;
  ASSERT_TRUE(WaitFor([&] {
    about = Shell("xdotool search --onlyvisible --name '^Quillet - About$' 2>/dev/null | head -1");
    return !about.empty();
  })) << "no About box";
  about = about.substr(0, about.find('\n'));
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(reader));
  EXPECT_EQ(Shell("xprop -id " + about + " WM_TRANSIENT_FOR"),
            std::string("WM_TRANSIENT_FOR(WINDOW): window id # ") + hex + "\n");
  Shell("xdotool key Return");
  Shell("xdotool key F4");
  EXPECT_EQ(EndedWith(8000), 0);
  Shell("xdotool mousemove 0 0");  // the shared pointer back where the next test expects it
}

// Voluntary context switches of the process's main thread: how often it
// has woken up.
long Wakeups(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// Every colour byte within d.
bool Near(std::uint32_t a, std::uint32_t b, int d) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int x = static_cast<int>(a >> shift & 0xFF), y = static_cast<int>(b >> shift & 0xFF);
    if (x - y > d || y - x > d) return false;
  }
  return true;
}

// The fade on the real window: the corner's pictures come in over the cover
// while every other pixel stays as it was, and go when the pointer leaves
// during the hold (the last frame is drawn at fade level 0, transparency
// 250, so a trace of at most 6/256 may stay). Then nothing moves, and the
// reader sleeps.
TEST_F(ReaderOnX, FadeRepaintsOnlyTheCornerAndAnIdleReaderSleeps) {
  ASSERT_TRUE(Start());
  std::vector<std::uint32_t> cover;
  ASSERT_TRUE(WaitFor([&] {
    cover = sdltest::GrabScreen(172, 159, 340, 450);
    return !cover.empty() && cover[30 * 340 + 130] == Marker0;
  })) << "the cover did not show";
  // The next-page corner: legs of 150 pixels at the bottom right.
  auto inCorner = [](int x, int y) { return x >= 190 && y >= 300 && (x - 190) + (y - 300) >= 150; };
  Shell("xdotool mousemove " + std::to_string(172 + 330) + " " + std::to_string(159 + 440));
  std::vector<std::uint32_t> shown;
  ASSERT_TRUE(WaitFor([&] {
    shown = sdltest::GrabScreen(172, 159, 340, 450);
    int changed = 0;
    for (int y = 300; y < 450; ++y)
      for (int x = 190; x < 340; ++x) changed += shown[y * 340 + x] != cover[y * 340 + x];
    return changed > 100;
  })) << "the corner did not fade in";
  for (int y = 0; y < 450; ++y)
    for (int x = 0; x < 340; ++x)
      if (!inCorner(x, y)) {
        ASSERT_EQ(shown[y * 340 + x], cover[y * 340 + x]) << x << "," << y;
      }
  // Out of the window during the hold: the next tick hides the corner.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  Shell("xdotool mousemove 5 5");
  ASSERT_TRUE(WaitFor([&] {
    shown = sdltest::GrabScreen(172, 159, 340, 450);
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (!Near(shown[i], cover[i], 6)) return false;
    return shown.size() == cover.size();
  })) << "the corner stayed";
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 340; ++x)
      ASSERT_EQ(shown[y * 340 + x], cover[y * 340 + x]) << x << "," << y;
  // The fade has ended: no more ticks, so the reader no longer wakes up.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long before = Wakeups(pid_);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(Wakeups(pid_), before);
}

// A book file named on the command line is shown instead of book.bin, for
// an author's preview; it keeps its own last page, and its windows carry the
// class its desktop entry would name.
TEST_F(ReaderOnX, ShowsTheBookNamedOnTheCommandLineAndKeepsItsPage) {
  const std::vector<std::uint8_t> other = FixtureBook("Other Book");
  std::ofstream(dir_ + "/other.book", std::ios::binary)
      .write(reinterpret_cast<const char*>(other.data()),
             static_cast<std::streamsize>(other.size()));
  ASSERT_TRUE(Start({"other.book"}));
  const std::string id = WindowTitled("Other Book");
  ASSERT_FALSE(id.empty()) << "no reader window for the book named";
  EXPECT_EQ(Shell("xprop -id " + id + " WM_CLASS"),
            "WM_CLASS(STRING) = \"quillet-book-other-book\", \"quillet-book-other-book\"\n");
  Shell("xdotool key Return");
  ASSERT_TRUE(WaitFor([] {
    const auto left = sdltest::GrabScreen(172, 159, 680, 450);
    return !left.empty() && left[30 * 680 + 130] == Marker1;
  })) << "the page did not turn";
  Shell("xdotool key F4");
  EXPECT_EQ(EndedWith(8000), 0);
  EXPECT_EQ(ReadSetting(BooksKeyFor("Other Book", "1"), "LastViewedPage"), "1");
  EXPECT_EQ(ReadSetting(BooksKeyFor("Xvfb Book", "1"), "LastViewedPage"), "");
}

// quillet-bind --desktop: the entry validates, names the class the running
// reader's window carries (as xprop reads it) and the cover as its icon;
// --remove-desktop takes every file away again.
TEST_F(ReaderOnX, TheDesktopEntryMatchesTheRunningReaderAndGoesAgain) {
  const std::string tools = std::string(QUILLET_BINARY_DIR) + "/tools/";
  const std::string bound = dir_ + "/a reader";
  ASSERT_EQ(std::system(("'" + tools + "quillet-bind' -q '" + dir_ + "/book.bin' -o '" + bound +
                         "' --reader '" + QUILLET_BINARY_DIR + "/app/quillet-reader' --desktop")
                            .c_str()),
            0);
  const std::string entry = dir_ + "/data/applications/quillet-book-xvfb-book.desktop";
  std::ifstream in(entry);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Shell("desktop-file-validate '" + entry + "' 2>&1"), "");
  EXPECT_NE(text.find("\nExec=\"" + bound + "\"\n"), std::string::npos) << text;
  const auto value = [&](const std::string& key) {
    const size_t at = text.find("\n" + key + "=");
    return at == std::string::npos
               ? std::string()
               : text.substr(at + key.size() + 2, text.find('\n', at + 1) - at - key.size() - 2);
  };
  const std::string wmClass = value("StartupWMClass"), icon = value("Icon");
  ASSERT_EQ(wmClass, "quillet-book-xvfb-book");

  ASSERT_TRUE(Start({}, bound));
  const std::string id = WindowOfReader();
  EXPECT_EQ(Shell("xprop -id " + id + " WM_CLASS"),
            "WM_CLASS(STRING) = \"" + wmClass + "\", \"" + wmClass + "\"\n");
  Shell("xdotool key F4");
  EXPECT_EQ(EndedWith(8000), 0);

  // The cover (the 40 x 30 marker of page 0) at the sizes it is large
  // enough for, centred, the rest transparent.
  for (int side : {16, 24, 32}) {
    SCOPED_TRACE(side);
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    TRgbaPicture png;
    std::string error;
    ASSERT_TRUE(
        ReadPng(dir_ + "/data/icons/hicolor/" + size + "/apps/" + icon + ".png", png, error))
        << error;
    ASSERT_EQ(png.Width, side);
    EXPECT_EQ(png.Pixels[size_t(side / 2) * side + side / 2], 0xFF000000u | Marker0);
    EXPECT_EQ(png.Pixels[0], 0u);  // above the cover, which is wider than high
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/data/icons/hicolor/48x48"));

  EXPECT_EQ(Shell("'" + tools + "quillet-bind' --remove-desktop '" + bound + "' | wc -l"), "4\n");
  std::vector<std::string> left;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir_ + "/data"))
    if (!f.is_directory()) left.push_back(f.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
