// The message window. Every message window draws into the one shared
// MessageSurface (its background is the embedded picture) and copies that
// surface to the window when it paints.
#include "dialogs/message_window.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "book/interface_pictures.h"
#include "gfx/text_surface.h"

using namespace plat;

namespace {

constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t HoverFace = 0xE0E0E0;
constexpr int ButtonWidth = 81;  // Box.Width()
constexpr int ButtonGap = 5;     // empty columns between two buttons
// A fifth button would lie partly or wholly left of the window: only the
// first four labels become buttons, the rest are ignored (neither drawn nor
// chosen by key or mouse).
constexpr std::size_t MaxButtons = 4;

// Raised while a modal message runs; a second one is refused.
int Busy = 0;

// The message windows alive now, oldest first. They share the surface's
// context, and each one's font slot holds the font the one before it had put
// there, so the fonts form a stack.
std::vector<THelpWin*>& OpenWindows() {
  static std::vector<THelpWin*> open;
  return open;
}

std::vector<TBoxButton> LayOutButtons(const std::vector<std::string>& labels) {
  std::vector<TBoxButton> buttons;
  // The layout's buttons end at column 378 and row 146, inclusive.
  int right = 379;
  for (std::size_t i = 0; i < labels.size() && i < MaxButtons; ++i) {
    buttons.push_back({{right - ButtonWidth, 124, right, 147}, labels[i]});
    right = right - ButtonWidth - ButtonGap;
  }
  return buttons;
}

// The keywords a key chooses buttons by: each ends with ':'.
const char* KeywordsFor(WPARAM key) {
  switch (key) {
    case VK_RETURN: return "OK:CONTINUE:YES:";
    case VK_ESCAPE: return "CLOSE:CANCEL:NO:";
    case 'N': return "NO:";
    case 'Y': return "YES:";
    default: return "";
  }
}

}  // namespace

THelpWin::THelpWin(const std::string& text, const std::string& caption,
                   const std::vector<std::string>& labels) {
  DecodeInterfacePictures();  // normally done at start-up; harmless again
  TWin::Create();
  Hover = -1;
  MessageSurface->TransparentColor = 0x00FFFFFF;
  SetTextColor(MessageSurface->DC(), 0);
  SetSimpleFont(MessageSurface->DC(), Font, MessageFace, 10);
  OpenWindows().push_back(this);
  Buttons = LayOutButtons(labels);
  Text = text;
  ShowAsToolWindow(caption, MessageSurface->Width(), MessageSurface->Height());
  Render();
  Paint();
}

THelpWin::~THelpWin() { Destroy(); }

void THelpWin::Render() {
  TSurface& s = *MessageSurface;
  MessageBackground->CopyTo(*s.View, 0, 0);
  const std::uint32_t background = s.Pixel(12, 12);
  s.FillRect(20, 65, 378, 124, White);
  s.FillRect(10, 124, 378, 143, White);
  s.FillRect(10, 144, 378, 146, background);
  s.TextOutLines(Text, 20, 65);
  for (std::size_t i = 0; i < Buttons.size(); ++i) {
    const Rect& b = Buttons[i].Box;
    s.FillRect(b.left, b.top, b.right - 1, b.bottom - 1,
               static_cast<int>(i) == Hover ? HoverFace : background);
    const Size extent = s.TextExtent(Buttons[i].Label);
    s.TextOut(Buttons[i].Label, b.left + (b.Width() - 1 - extent.cx) / 2,
              b.top + (b.Height() - 1 - extent.cy) / 2);
  }
}

void THelpWin::BeforeDestroy() {
  std::vector<THelpWin*>& open = OpenWindows();
  const auto self = std::find(open.begin(), open.end(), this);
  if (self == open.end()) return;
  const auto newer = self + 1;
  if (newer == open.end()) {
    SetSimpleFont(MessageSurface->DC(), Font, "", 0);
  } else {
    // Going before a newer window (an information window destroyed while a
    // later message is up): our font is not selected any more but sits in
    // the newer window's slot. Delete it and pass our slot on, so that the
    // newer window later restores the font that was there before us, and no
    // selected font is ever deleted.
    if ((*newer)->Font) DeleteObject((*newer)->Font);
    (*newer)->Font = Font;
    Font = nullptr;
  }
  open.erase(self);
}

void THelpWin::Paint() { MessageSurface->View->Draw(DC, 0, 0); }

void THelpWin::MouseMove(int x, int y) {
  Hover = -1;
  for (std::size_t i = 0; i < Buttons.size(); ++i)
    if (Buttons[i].Box.Contains(x, y)) Hover = static_cast<std::int32_t>(i);
  Render();
  Paint();
}

void THelpWin::MouseButton(bool pressed, std::int32_t button, int x, int y) {
  (void)button;  // either button chooses
  if (pressed) return;
  for (std::size_t i = 0; i < Buttons.size(); ++i) {
    if (Buttons[i].Box.Contains(x, y)) {
      Result = static_cast<std::int32_t>(i);
      Stop();
    }
  }
}

void THelpWin::KeyEvent(bool pressed, WPARAM key) {
  if (!pressed) return;
  Result = -1;
  const std::string keywords = KeywordsFor(key);
  for (std::size_t i = 0; i < Buttons.size(); ++i) {
    if (keywords.find(UpperCaseAscii(Buttons[i].Label) + ":") != std::string::npos)
      Result = static_cast<std::int32_t>(i);
  }
  if (Result >= 0 || key == VK_RETURN || key == VK_ESCAPE) Stop();
}

bool THelpWin::Dispatch(TMessage& m) {
  if ((m.Msg & 0xFFFF) != WM_ACTIVATE) return TWin::Dispatch(m);
  // Losing activation (low word 0) ends the message; Result stays as it is.
  if ((m.WParam & 0xFFFF) == WA_INACTIVE && IsWindow(Handle)) Stop();
  return true;
}

int RunMessage(const std::string& text, const std::string& caption,
               const std::vector<std::string>& labels) {
  const HWND active = GetActiveWindow();
  if (Busy > 0) return RefusedMessage;
  struct BusyScope {
    BusyScope() { Busy = 1; }
    ~BusyScope() { Busy = 0; }
  } busy;
  int result = 0;
  {
    THelpWin window(text, caption, labels);
    window.Run();
    result = window.Result;
    window.Stop();
    window.Destroy();
  }
  SetActiveWindow(active);
  return result;
}

bool MessageRunning() { return Busy > 0; }

THelpWin* ShownMessageWindow() {
  const auto& open = OpenWindows();
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if ((*it)->Handle && IsWindowVisible((*it)->Handle)) return *it;
  return nullptr;
}

namespace {

// The width of each byte in the message font. A run's width is the sum of
// its characters' advances (the platform's text has no kerning), so lines
// are measured one character at a time, each once: fitting is linear in
// the text's length however long a line is (a link of a megabyte).
using ByteWidths = std::array<std::int64_t, 256>;

ByteWidths WidthsOf(TSurface& s) {
  ByteWidths widths{};
  for (int c = 0; c < 256; ++c)
    widths[static_cast<std::size_t>(c)] = s.TextWidth(std::string(1, static_cast<char>(c)));
  return widths;
}

// Splits one line (no CR or LF in it) into pieces no wider than the limit:
// each piece is the longest head that fits (at least one character), cut
// back to its last space when there is one after the piece's first
// character (the space just past the head counts too), the space dropped.
void FitLine(const ByteWidths& widths, std::string_view line, std::string& out) {
  std::size_t start = 0;
  for (;;) {
    std::int64_t width = 0;
    std::size_t end = start, space = std::string_view::npos;
    for (; end < line.size(); ++end) {
      const std::int64_t w = widths[static_cast<unsigned char>(line[end])];
      if (width + w > MessageTextWidth) break;
      width += w;
      if (line[end] == ' ' && end > start) space = end;
    }
    if (end == line.size()) break;  // the rest fits
    end = std::max(end, start + 1);
    if (end < line.size() && line[end] == ' ') space = end;
    const bool atSpace = space != std::string_view::npos;
    const std::size_t cut = atSpace ? space : end;
    out.append(line.substr(start, cut - start));
    out += "\r\n";
    start = atSpace ? cut + 1 : cut;
  }
  out.append(line.substr(start));
}

}  // namespace

std::string FitMessageLines(const std::string& text) {
  DecodeInterfacePictures();
  TSurface& s = *MessageSurface;
  HFONT slot = nullptr;
  SetSimpleFont(s.DC(), slot, "Arial", 10);  // the font Render draws with
  const ByteWidths widths = WidthsOf(s);
  SetSimpleFont(s.DC(), slot, "", 0);
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    FitLine(widths, std::string_view(text).substr(lineStart, i - lineStart), out);
    if (i < text.size()) out += text[i];
    lineStart = i + 1;
  }
  return out;
}

std::unique_ptr<THelpWin> ShowInfo(const std::string& text, const std::string& caption) {
  auto window = std::make_unique<THelpWin>(text, caption, std::vector<std::string>{});
  window->PumpWindowMessage();
  return window;
}
