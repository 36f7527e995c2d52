// The message window on the headless backend: layout, keys, mouse, hover,
// deactivation, the refused second message and the rendered pixels.
#include <gtest/gtest.h>

#include <chrono>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/pictures.h"
#include "book/interface_pictures.h"
#include "dialogs/message_window.h"
#include "gfx/text_surface.h"
#include "platform/headless/control.h"
#include "winfw/window.h"

namespace hl = plat::headless;

namespace {

// The 1024 x 768 headless screen puts the window at (317, 324).
constexpr int WinX = 1024 / 2 - 390 / 2;
constexpr int WinY = 768 / 2 - 60;
constexpr std::uint32_t Face = MessageBlockGrey;  // the background at (12, 12)
constexpr std::uint32_t HoverFace = 0xE0E0E0;

// A plain framework window standing in for the reader window underneath.
class TPlainWin : public TWin {
 public:
  TPlainWin(int x, int y) {
    Create();
    SetStyle(0);
    SetSize(200, 100);
    MoveTo(x, y);
    Show();
  }
  ~TPlainWin() override { Destroy(); }
};

class MessageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Reset();
    DecodeInterfacePictures();
  }
  void TearDown() override {
    hl::SetIdleHook({});
    hl::Reset();
  }

  // Runs a modal message while the idle hook plays the steps, one per idle
  // turn; after the last step the backend's idle policy closes what is left.
  int RunScripted(const std::string& text, const std::vector<std::string>& labels,
                  std::vector<std::function<void()>> steps) {
    auto queue = std::make_shared<std::deque<std::function<void()>>>(steps.begin(), steps.end());
    ranOut_ = false;
    hl::SetIdleHook([queue, this] {
      if (queue->empty()) {
        ranOut_ = true;  // the steps did not end the message
        return false;
      }
      auto step = std::move(queue->front());
      queue->pop_front();
      step();
      return true;
    });
    const int result = RunMessage(text, "Quillet", labels);
    hl::SetIdleHook({});
    return result;
  }

  static void Finish(THelpWin& w) {
    w.Stop();
    w.Destroy();
  }

  bool ranOut_ = false;

  // Screen position of a window coordinate of the message window.
  static void PointAt(int x, int y) { hl::MovePointer(WinX + x, WinY + y); }
};

TEST_F(MessageWindow, PlacementStylesAndButtons) {
  THelpWin w("Question", "Caption", {"Yes", "No"});
  hl::WindowView view;
  ASSERT_TRUE(hl::Inspect(w.Handle, &view));
  EXPECT_EQ(view.rect.left, WinX);
  EXPECT_EQ(view.rect.top, WinY);
  EXPECT_EQ(view.rect.right - view.rect.left, 390);
  EXPECT_EQ(view.rect.bottom - view.rect.top, 158);
  EXPECT_TRUE(view.visible);
  EXPECT_TRUE(view.toolWindow);
  EXPECT_EQ(view.style, 0u);
  EXPECT_EQ(view.exStyle, 0x80u);
  EXPECT_EQ(view.caption, "Caption");

  ASSERT_EQ(w.Buttons.size(), 2u);
  EXPECT_EQ(w.Buttons[0].Box.left, 298);
  EXPECT_EQ(w.Buttons[0].Box.right, 379);  // half-open: column 378 is the last
  EXPECT_EQ(w.Buttons[1].Box.left, 212);
  EXPECT_EQ(w.Buttons[1].Box.right, 293);
  for (const TBoxButton& b : w.Buttons) {
    EXPECT_EQ(b.Box.top, 124);
    EXPECT_EQ(b.Box.bottom, 147);
  }
  EXPECT_EQ(w.Buttons[1].Label, "No");
  EXPECT_EQ(w.Hover, -1);
  EXPECT_EQ(w.Result, 0);
  Finish(w);
}

TEST_F(MessageWindow, FourButtonsAtMostAndNothingLeftOfTheFourth) {
  THelpWin w("Many", "c", {"A", "B", "C", "D", "E", "F"});
  ASSERT_EQ(w.Buttons.size(), 4u);
  EXPECT_EQ(w.Buttons[2].Box.left, 126);
  EXPECT_EQ(w.Buttons[3].Box.left, 40);
  EXPECT_EQ(w.Buttons[3].Box.right, 121);
  for (int x = 2; x < 40; ++x)
    for (int y = 124; y <= 143; ++y) ASSERT_EQ(hl::WindowPixel(w.Handle, x, y), 0xFFFFFFu);
  Finish(w);
}

struct KeyCase {
  std::vector<std::string> labels;
  int key;
  int expected;
};

TEST_F(MessageWindow, KeysChooseByKeyword) {
  const KeyCase cases[] = {
      {{"Yes", "No"}, 'Y', 0},
      {{"Yes", "No"}, 'N', 1},
      {{"Yes", "No"}, plat::VK_RETURN, 0},
      {{"Yes", "No"}, plat::VK_ESCAPE, 1},
      {{"Okay"}, plat::VK_RETURN, -1},           // "OKAY:" is not in the Enter list
      {{"Ok"}, plat::VK_ESCAPE, -1},             // closes without a choice
      {{"oK", "continue"}, plat::VK_RETURN, 1},  // any letter case; last match wins
      {{"K"}, plat::VK_RETURN, 0},               // a part of a keyword matches too
      {{"Cancel", "Close"}, plat::VK_ESCAPE, 1},
  };
  for (const KeyCase& c : cases) {
    const int result = RunScripted("Choose", c.labels, {[&] { hl::TypeKey(c.key); }});
    EXPECT_EQ(result, c.expected) << "labels[0] " << c.labels[0] << ", key " << c.key;
    EXPECT_FALSE(ranOut_);
  }
}

TEST_F(MessageWindow, NonMatchingKeyLeavesTheWindowOpen) {
  THelpWin w("Text stays", "c", {"Ok"});
  hl::KeyDown('N');
  hl::Deliver();
  EXPECT_FALSE(w.Stopped);
  EXPECT_EQ(w.Result, -1);  // a key press that matched nothing
  EXPECT_EQ(w.Text, "Text stays");
  hl::KeyUp('N');
  hl::KeyDown('Y');
  hl::Deliver();
  EXPECT_FALSE(w.Stopped);
  Finish(w);
}

TEST_F(MessageWindow, PressDoesNothingReleaseChooses) {
  THelpWin w("Click", "c", {"Yes", "No"});
  PointAt(250, 135);  // on button 1
  hl::PressButton(0);
  hl::Deliver();
  EXPECT_FALSE(w.Stopped);
  EXPECT_EQ(w.Result, 0);
  hl::ReleaseButton(0);
  hl::Deliver();
  EXPECT_TRUE(w.Stopped);
  EXPECT_EQ(w.Result, 1);
  Finish(w);
}

TEST_F(MessageWindow, ReleaseOutsideEveryButtonDoesNothing) {
  THelpWin w("Click", "c", {"Yes", "No"});
  for (auto [x, y] : {std::pair{100, 90}, {295, 135}, {298, 147}, {379, 135}}) {
    hl::Click(WinX + x, WinY + y, 0);
    hl::Deliver();
    EXPECT_FALSE(w.Stopped) << x << "," << y;
  }
  EXPECT_EQ(w.Result, 0);
  // Edges are inclusive, and the right button chooses as well.
  hl::Click(WinX + 378, WinY + 146, 1);
  hl::Deliver();
  EXPECT_TRUE(w.Stopped);
  EXPECT_EQ(w.Result, 0);
  Finish(w);
}

TEST_F(MessageWindow, RunMessageReturnsTheClickedButton) {
  const int result =
      RunScripted("Pick", {"Yes", "No"}, {[] { hl::Click(WinX + 300, WinY + 130); }});
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(ranOut_);
}

TEST_F(MessageWindow, HoverPaintsTheFaceLighter) {
  THelpWin w("Hover", "c", {"Yes", "No"});
  const auto face = [&](int button) {
    return hl::WindowPixel(w.Handle, w.Buttons[button].Box.left + 1, w.Buttons[button].Box.top + 1);
  };
  EXPECT_EQ(face(0), Face);
  EXPECT_EQ(face(1), Face);
  PointAt(300, 130);
  hl::Deliver();
  EXPECT_EQ(w.Hover, 0);
  EXPECT_EQ(face(0), HoverFace);
  EXPECT_EQ(face(1), Face);
  PointAt(250, 130);
  hl::Deliver();
  EXPECT_EQ(face(0), Face);
  EXPECT_EQ(face(1), HoverFace);
  PointAt(100, 30);
  hl::Deliver();
  EXPECT_EQ(w.Hover, -1);
  EXPECT_EQ(face(1), Face);
  Finish(w);
}

// Dark pixels in the text column of one band of rows.
int InkIn(plat::HWND w, int y1, int y2) {
  int count = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = 20; x < 120; ++x)
      if ((hl::WindowPixel(w, x, y) & 0xFF) < 0x80) ++count;
  return count;
}

TEST_F(MessageWindow, CarriageReturnsSeparateLinesAndLineFeedsVanish) {
  THelpWin w("Top\r\n\r\nBottom", "c", {});
  const int h = MessageSurface->TextHeight("Top");
  ASSERT_GT(h, 8);
  EXPECT_GT(InkIn(w.Handle, 65, 65 + h), 0);
  EXPECT_EQ(InkIn(w.Handle, 65 + h, 65 + 2 * h), 0);  // the blank middle line
  EXPECT_GT(InkIn(w.Handle, 65 + 2 * h, 65 + 3 * h), 0);
  Finish(w);
}

TEST_F(MessageWindow, DeactivationEndsTheMessage) {
  TPlainWin reader(10, 10);
  TPlainWin other(700, 10);
  plat::SetActiveWindow(reader.Handle);

  // Clicking another window: nothing chosen, no key pressed: 0.
  EXPECT_EQ(RunScripted("Away", {"Ok"}, {[] { hl::Click(750, 50); }}), 0);
  EXPECT_FALSE(ranOut_);
  EXPECT_EQ(plat::GetActiveWindow(), reader.Handle);  // the active window is back

  // After a key that matched nothing: -1.
  EXPECT_EQ(RunScripted("Away", {"Ok"}, {[] { hl::TypeKey('A'); }, [] { hl::Click(750, 50); }}),
            -1);
  EXPECT_FALSE(ranOut_);
  EXPECT_EQ(plat::GetActiveWindow(), reader.Handle);
}

TEST_F(MessageWindow, SecondModalMessageIsRefused) {
  int inner = 99;
  size_t windowsDuring = 0, windowsInside = 0;
  const int outer = RunScripted("Outer", {"Ok"},
                                {[&] {
                                   windowsDuring = hl::LiveWindows().size();
                                   inner = RunMessage("Inner", "c", {"Yes"});
                                   windowsInside = hl::LiveWindows().size();
                                   EXPECT_TRUE(MessageRunning());
                                 },
                                 [] { hl::TypeKey(plat::VK_RETURN); }});
  EXPECT_EQ(inner, RefusedMessage);
  EXPECT_EQ(windowsInside, windowsDuring);  // the inner one showed nothing
  EXPECT_EQ(outer, 0);
  EXPECT_FALSE(ranOut_);
  EXPECT_FALSE(MessageRunning());
  // Once the first has ended, the next one runs again.
  EXPECT_EQ(RunScripted("Again", {"Yes", "No"}, {[] { hl::TypeKey('N'); }}), 1);
  EXPECT_FALSE(ranOut_);
}

TEST_F(MessageWindow, ShowInfoReturnsAVisibleWindowWithoutButtons) {
  std::unique_ptr<THelpWin> info = ShowInfo("Loading\rplease wait", "Quillet");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->Buttons.empty());
  hl::WindowView view;
  ASSERT_TRUE(hl::Inspect(info->Handle, &view));
  EXPECT_TRUE(view.visible);
  EXPECT_FALSE(MessageRunning());
  EXPECT_EQ(hl::WindowPixel(info->Handle, 300, 135), 0xFFFFFFu);  // no button face
  info->Stop();
  info->Destroy();
}

// Bounding box of dark pixels inside a rectangle.
struct Box {
  int x1 = 1 << 20, y1 = 1 << 20, x2 = -1, y2 = -1;
};
Box InkBox(plat::HWND w, int x1, int y1, int x2, int y2) {
  Box b;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if ((hl::WindowPixel(w, x, y) & 0xFF) < 0x80) {
        b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y);
        b.x2 = std::max(b.x2, x), b.y2 = std::max(b.y2, y);
      }
  return b;
}

TEST_F(MessageWindow, RenderedMessageFollowsTheLayout) {
  THelpWin w("Hello", "c", {"Yes", "No"});
  const plat::HWND h = w.Handle;
  // The window shows the shared surface.
  for (auto [x, y] : {std::pair{0, 0}, {12, 12}, {200, 100}, {389, 157}, {330, 135}})
    EXPECT_EQ(hl::WindowPixel(h, x, y), MessageSurface->Pixel(x, y)) << x << "," << y;
  EXPECT_EQ(hl::WindowPixel(h, 0, 0), 0u);      // frame
  EXPECT_EQ(hl::WindowPixel(h, 12, 12), Face);  // the logotype's block
  // Message area white right of the text, and the strip left of the buttons.
  EXPECT_EQ(hl::WindowPixel(h, 377, 66), 0xFFFFFFu);
  EXPECT_EQ(hl::WindowPixel(h, 200, 123), 0xFFFFFFu);
  EXPECT_EQ(hl::WindowPixel(h, 10, 124), 0xFFFFFFu);
  EXPECT_EQ(hl::WindowPixel(h, 211, 143), 0xFFFFFFu);
  EXPECT_EQ(hl::WindowPixel(h, 295, 130), 0xFFFFFFu);  // the gap between the buttons
  // The rule under the buttons, in the background colour.
  for (int y = 144; y <= 146; ++y) {
    EXPECT_EQ(hl::WindowPixel(h, 10, y), Face);
    EXPECT_EQ(hl::WindowPixel(h, 378, y), Face);
  }
  // Button faces, inclusive edges.
  EXPECT_EQ(hl::WindowPixel(h, 298, 124), Face);
  EXPECT_EQ(hl::WindowPixel(h, 378, 146), Face);
  EXPECT_EQ(hl::WindowPixel(h, 212, 124), Face);
  EXPECT_EQ(hl::WindowPixel(h, 292, 124), Face);
  // The text starts at (20, 65) in black.
  const Box text = InkBox(h, 15, 62, 200, 122);
  EXPECT_GE(text.x1, 20);
  EXPECT_LE(text.x1, 23);
  EXPECT_GE(text.y1, 65);
  EXPECT_LT(text.y2, 65 + MessageSurface->TextHeight("Hello"));
  // Labels centred on their buttons (to a pixel of the font's side bearing).
  for (const TBoxButton& b : w.Buttons) {
    const plat::Rect& r = b.Box;
    const Box label = InkBox(h, r.left, r.top, r.right - 1, r.bottom - 1);
    ASSERT_GE(label.x2, label.x1) << b.Label;
    const int width = MessageSurface->TextWidth(b.Label);
    const int left = r.left + (r.Width() - 1 - width) / 2;
    EXPECT_GE(label.x1, left) << b.Label;
    EXPECT_LE(label.x2, left + width) << b.Label;
    const int top = r.top + (r.Height() - 1 - MessageSurface->TextHeight(b.Label)) / 2;
    EXPECT_GE(label.y1, top) << b.Label;
    EXPECT_LE(label.y2, top + MessageSurface->TextHeight(b.Label)) << b.Label;
  }
  Finish(w);
}

// The text without its line breaks and spaces: what fitting must not lose.
std::string Letters(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n' && c != ' ') out += c;
  return out;
}

TEST_F(MessageWindow, FittedTextStaysInsideTheMessageArea) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"a loader's error",
       "/home/reader/.local/share/quillet/book.bin: images chunk at offset 1603: length 782 runs "
       "past the end of the book (2000 bytes)"},
      {"a word wider than the area", "/tmp/" + std::string(90, 'x') + "/book.bin: cannot be read"},
      {"lines of its own",
       "First line\r\nand a second line long enough to need a break somewhere along it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fitted = FitMessageLines(c.text);
    EXPECT_EQ(Letters(fitted), Letters(c.text));
    THelpWin w(fitted, "c", {"Ok"});
    const int lineHeight = MessageSurface->TextHeight("x");
    const Box ink = InkBox(w.Handle, 15, 62, 388, 122);  // 389 is the window's frame
    EXPECT_LE(ink.x2, 378);
    EXPECT_GT(ink.y2, 65 + lineHeight);  // broken: more than one line
    Finish(w);
    // As given, the same text runs out of the message area. Its ink there
    // would stay in the shared surface, so the surface is put back after.
    TXif saved(MessageSurface->Width(), MessageSurface->Height(), false);
    saved.CopyFrom(*MessageSurface->View, 0, 0);
    THelpWin unfitted(c.text, "c", {"Ok"});
    EXPECT_GT(InkBox(unfitted.Handle, 15, 62, 388, 122).x2, 378);
    Finish(unfitted);
    saved.CopyTo(*MessageSurface->View, 0, 0);
  }
  // What fits already is left exactly as it is.
  for (const std::string text : {"THE END", "Build date:\r\n  10/18/2001, 00:42:32 AM", ""})
    EXPECT_EQ(FitMessageLines(text), text);
}

// Fitting measures each character once: a megabyte line, with spaces or
// without, is fitted at once (measuring every head again took seconds),
// and every line of the result fits.
TEST_F(MessageWindow, FittingIsLinearInTheTextsLength) {
  std::string words;
  while (words.size() < (1u << 20)) words += "word" + std::to_string(words.size() % 97) + " ";
  for (const std::string& text : {std::string(1 << 20, 'w'), words}) {
    const auto start = std::chrono::steady_clock::now();
    const std::string fitted = FitMessageLines(text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(Letters(fitted), Letters(text));
    plat::HFONT slot = nullptr;
    SetSimpleFont(MessageSurface->DC(), slot, "Arial", 10);
    std::size_t lineStart = 0, lines = 0;
    for (std::size_t end; (end = fitted.find("\r\n", lineStart)) != std::string::npos;
         lineStart = end + 2)
      if (++lines % 997 == 0) {
        EXPECT_LE(MessageSurface->TextWidth(fitted.substr(lineStart, end - lineStart)),
                  MessageTextWidth);
      }
    SetSimpleFont(MessageSurface->DC(), slot, "", 0);
    EXPECT_GT(lines, 1000u);
  }
}

TEST_F(MessageWindow, TextOutsideTheAreaLeavesNoTraceInTheNextMessage) {
  // Six lines run below the message area into the button row, and a long
  // line past its right edge; the next message must show the clean picture.
  {
    THelpWin w("1\r2\r3\r4\r5\r6\r" + std::string(120, 'W'), "c", {"Ok"});
    Finish(w);
  }
  THelpWin next("x", "c", {"Ok"});
  for (int y = 0; y < MessageSurface->Height(); ++y)
    for (int x = 0; x < MessageSurface->Width(); ++x) {
      const bool drawn = (x >= 10 && x <= 378 && y >= 65 && y <= 146);
      if (drawn) continue;
      ASSERT_EQ(MessageSurface->Pixel(x, y), MessageBackground->PixelAt(x, y)) << x << "," << y;
    }
  EXPECT_EQ(hl::WindowPixel(next.Handle, 200, 140), 0xFFFFFFu);  // no stale line in the strip
  Finish(next);
}

TEST_F(MessageWindow, FontReleasedWhenTheWindowGoes) {
  {
    THelpWin w("x", "c", {"Ok"});
    EXPECT_NE(w.Font, nullptr);
    Finish(w);
    EXPECT_EQ(w.Font, nullptr);
  }
  // A second window sets the font up again from scratch.
  THelpWin again("y", "c", {"Ok"});
  EXPECT_NE(again.Font, nullptr);
  Finish(again);
}

// The font the message surface's context holds now.
plat::HGDIOBJ SelectedFont() {
  const plat::HDC dc = MessageSurface->DC();
  const plat::HGDIOBJ current = plat::SelectObject(dc, DefaultFont());
  plat::SelectObject(dc, current);
  return current;
}

TEST_F(MessageWindow, InformationWindowMayGoBeforeALaterMessage) {
  const plat::HGDIOBJ original = SelectedFont();
  std::unique_ptr<THelpWin> info = ShowInfo("Loading", "Information");
  THelpWin later("Later", "c", {"Ok"});
  info->Stop();
  info->Destroy();
  info.reset();
  // The later window still draws with its font.
  later.Render();
  later.Paint();
  EXPECT_GT(InkIn(later.Handle, 65, 80), 0);
  Finish(later);
  EXPECT_EQ(SelectedFont(), original);  // the context is back to its own font
}

}  // namespace
