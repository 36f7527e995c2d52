// The reader window on the headless backend with a fixture book.
//
// The fixture book: a spread of 680 x 450 (margins 25, 25, 365, 35, so a
// column of 290 and two pages side by side), FirstPairPage 1, a tiled
// background picture, a spine. Every page p has
//   line 1: its marker picture (30 x 20, MarkerColor(p)) at x 125 of its column
//   line 2: six linked pictures (30 x 16 each) at x 125, 155, ... of its column,
//           with the links of LinkTargets in order
// so the left page's marker is at (125, 25), the right page's at (465, 25),
// and the left page's links at (125 + 30 k, 45).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/reader/reader.h"
#include "app/drive/driver.h"
#include "app/settings/settings_keys.h"
#include "book/book_source.h"
#include "book/interface_pictures.h"
#include "dialogs/message_window.h"
#include "platform/headless/control.h"
#include "tools/bookwriter/bookwriter.h"

namespace fixture {

namespace hl = plat::headless;

inline constexpr int DigitImage0 = 1;  // digits are images 1..10 (not 0: code 0 goes to the origin)
inline constexpr int FirstMarkerImage = 11;
inline constexpr int LinkWidth = 30;
inline constexpr int MarkerX = 125;  // in its column: 25 + indent 100
inline constexpr int MarkerY = 25;
inline constexpr int LinkY = 45;

inline std::uint32_t MarkerColor(int page) {
  return 0x00200000u | static_cast<std::uint32_t>(page + 1);
}
inline std::uint32_t DigitColor(int digit) {
  return 0x00FF0000u | static_cast<std::uint32_t>(0x10 * (digit + 1));
}
inline constexpr std::uint32_t LinkColor = 0x0000AA00u;
inline constexpr std::uint32_t SpineColor = 0x00123456u;
// The background picture: 40 x 30, each pixel telling its own place.
inline constexpr int TileW = 40, TileH = 30;
inline std::uint32_t TilePixel(int x, int y) {
  return 0x00800000u | (static_cast<std::uint32_t>(x) << 8) | static_cast<std::uint32_t>(y);
}

// The links of the six linked pictures of every page, in order.
inline const std::vector<std::string>& LinkTargets() {
  static const std::vector<std::string> links = {
      "#ch5",    // anchor ch5 -> page 5
      "#CH5",    // no anchor in this letter case
      "#intro",  // anchor "intro" -> page 8 (spread 7-8)
      "#Intro",  // anchor "Intro" -> page 3
      "https://example.org/a%20b?x=1&y=2",
      "#nowhere",
  };
  return links;
}
inline int LinkIndex(const std::string& link) {
  const auto& l = LinkTargets();
  for (std::size_t i = 0; i < l.size(); ++i)
    if (l[i] == link) return static_cast<int>(i);
  return -1;
}

inline BookSpec MakeBook(int pages = 12) {
  BookSpec b;
  BookHeaderSpec& h = b.Header;
  h.BookWidth = 680;
  h.BookHeight = 450;
  h.LeftMargin = 25;
  h.TopMargin = 25;
  h.RightMargin = 365;
  h.BottomMargin = 35;
  h.FirstPairPage = 1;
  h.FirstDigitImage = DigitImage0;
  h.ShowPrint = 1;
  h.ShowSpine = 1;
  h.SpineColor = SpineColor;
  h.ImageTransparency = 0;  // pictures of blended kinds drawn opaque but keyed on 0

  b.Images.push_back(ImageSpec::Solid(1, 1, 0x00FFFFFF));  // image 0: not used
  for (int d = 0; d < 10; ++d) b.Images.push_back(ImageSpec::Solid(6, 9, DigitColor(d), 9));
  for (int p = 0; p < pages; ++p) b.Images.push_back(ImageSpec::Solid(30, 20, MarkerColor(p), 20));
  const int linkImage = static_cast<int>(b.Images.size());
  b.Images.push_back(ImageSpec::Solid(LinkWidth, 16, LinkColor, 16));
  ImageSpec tile;
  tile.Width = TileW;
  tile.Height = TileH;
  tile.Ascent = TileH;
  for (int y = 0; y < TileH; ++y)
    for (int x = 0; x < TileW; ++x) tile.Pixels.push_back(TilePixel(x, y));
  h.BackgroundImage = static_cast<int>(b.Images.size());
  b.Images.push_back(tile);

  const int firstLinkStyle = static_cast<int>(b.Styles.size());
  for (const std::string& link : LinkTargets()) b.Styles.push_back(StyleSpec::LinkedPicture(link));
  b.Anchors = {{"ch5", 5}, {"intro", 8}, {"Intro", 3}};

  for (int p = 0; p < pages; ++p) {
    PageSpec page;
    LineSpec marker = ImageLine(b, {static_cast<uint16_t>(FirstMarkerImage + p)}, 1);
    marker.LeftIndent = 100;
    page.Lines.push_back(marker);
    LineSpec links;
    links.LeftIndent = 100;
    links.Height = links.Ascent = 16;
    for (std::size_t k = 0; k < LinkTargets().size(); ++k)
      links.Items.push_back({static_cast<uint16_t>(linkImage),
                             static_cast<uint16_t>(firstLinkStyle + static_cast<int>(k))});
    links.Width = LinkWidth * static_cast<int>(LinkTargets().size());
    page.Lines.push_back(links);
    b.Pages.push_back(page);
  }
  return b;
}

// A message window that was open, as the idle hook found it.
struct SeenMessage {
  std::string Text, Caption;
  int Page = -1;   // the reader's page while it was open
  int Width = -1;  // the reader window's width while it was open
};

class ReaderTest : public ::testing::Test {
 public:
  std::string Dir;
  std::unique_ptr<TQuillet> Reader;
  std::vector<SeenMessage> Messages;

  void SetUp() override {
    char pattern[] = "/tmp/ql-reader-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    Dir = made;
    std::filesystem::create_directories(Dir + "/config");
    std::filesystem::create_directories(Dir + "/data");
    Remember("XDG_CONFIG_HOME", Dir + "/config");
    Remember("XDG_DATA_HOME", Dir + "/data");
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(Dir);  // no stray book.bin
    hl::Reset();
    DecodeInterfacePictures();
    hl::SetIdleHook([this] { return Idle(); });
  }

  void TearDown() override {
    Close();
    ClearBookOverride();
    hl::Reset();
    std::filesystem::current_path(oldCwd_);
    for (auto& [name, value] : env_) {
      if (value.second)
        setenv(name.c_str(), value.first.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }

  void Remember(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    env_.push_back({name, {old ? old : "", old != nullptr}});
    setenv(name.c_str(), value.c_str(), 1);
  }

  static void GreetingSeen() { WriteSetting("Setup", "FirstLaunch", "True"); }

  // Starts the reader on the book as the program entry does (Create, Show)
  // and delivers what start-up left waiting.
  void Start(const BookSpec& book, bool greeted = true) {
    if (greeted) GreetingSeen();
    SetBookOverrideBytes(WriteBook(book));
    Reader = std::make_unique<TQuillet>();
    Reader->Create();
    ASSERT_TRUE(Reader->BookUsable()) << Reader->Unusable;
    Reader->Show();
    hl::Deliver();
  }

  void Close() {
    if (!Reader) return;
    Reader->Stop();
    Reader->Destroy();
    Reader.reset();
  }

  // The idle hook: called only inside a nested loop, that is while a modal
  // message runs. Records the message and answers it.
  bool Idle() {
    THelpWin* m = TDriver::OpenMessage();
    if (!m) return false;
    SeenMessage seen;
    seen.Text = m->Text;
    hl::WindowView view;
    if (hl::Inspect(m->Handle, &view)) seen.Caption = view.caption;
    if (Reader && Reader->Book) seen.Page = Reader->Book->CurrentIndex();
    if (Reader && Reader->Handle) seen.Width = Reader->Width();
    Messages.push_back(seen);
    hl::TypeKey(plat::VK_RETURN);
    return true;
  }

  int Page() const { return Reader->Book->CurrentIndex(); }
  plat::Rect WindowRect() const {
    hl::WindowView view;
    hl::Inspect(Reader->Handle, &view);
    return view.rect;
  }
  int WindowWidth() const { return WindowRect().right - WindowRect().left; }
  hl::WindowView View() const {
    hl::WindowView view;
    hl::Inspect(Reader->Handle, &view);
    return view;
  }
  std::uint32_t Pixel(int x, int y) const { return hl::WindowPixel(Reader->Handle, x, y); }

  // Input at window coordinates, delivered at once.
  plat::Point Screen(int x, int y) const {
    const plat::Rect r = WindowRect();
    return {r.left + x, r.top + y};
  }
  void Move(int x, int y) {
    const plat::Point p = Screen(x, y);
    hl::MovePointer(p.x, p.y);
    hl::Deliver();
  }
  void Press(int x, int y, int button = 0) {
    const plat::Point p = Screen(x, y);
    hl::MovePointer(p.x, p.y);
    hl::PressButton(button);
    hl::Deliver();
  }
  void Release(int x, int y, int button = 0) {
    const plat::Point p = Screen(x, y);
    hl::MovePointer(p.x, p.y);
    hl::ReleaseButton(button);
    hl::Deliver();
  }
  void Click(int x, int y, int button = 0) {
    const plat::Point p = Screen(x, y);
    hl::Click(p.x, p.y, button);
    hl::Deliver();
  }
  void Key(int vk) {
    hl::TypeKey(vk);
    hl::Deliver();
  }
  // One timer tick (the timer runs every 50 ms).
  void Tick(int n = 1) { hl::Advance(50u * static_cast<std::uint32_t>(n)); }

  // The left page's link k at its centre.
  static plat::Point LinkPoint(int k) {
    return {MarkerX + LinkWidth * k + LinkWidth / 2, LinkY + 8};
  }

 private:
  std::filesystem::path oldCwd_;
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> env_;
};

}  // namespace fixture
