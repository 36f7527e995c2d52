// What the reader window does in answer to the user: keys, mouse buttons
// and movement, dragging the borderless window, links and their history.
#include "app/reader/open_link.h"
#include "app/reader/reader.h"
#include "dialogs/message_window.h"
#include "layout/anchors.h"
#include "styles/styles.h"

using namespace plat;

bool TQuillet::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_SYSCOMMAND:
      // Only stops the loop; the default procedure then sees the same
      // command, which reaches the stopped window and does nothing.
      if (m.WParam == SC_CLOSE) Stop();
      return true;
    case WM_ACTIVATE:
      // Activation moving either way ends a drag, and the capture with it.
      EndDrags();
      return true;
    case WM_ENDSESSION:
      if (m.WParam) SessionEnding();
      return true;
    case WM_CAPTURECHANGED:
      // The capture has gone (released, or taken by another window): the
      // drag ends without releasing someone else's capture.
      Pointer.Dragging = false;
      Pointer.SliderDragging = false;
      return true;
    default: return TWin::Dispatch(m);
  }
}

void TQuillet::KeyEvent(bool pressed, WPARAM key) {
  if (!pressed || !Surface) return;
  switch (key) {
    case VK_BACK: GoBack(); break;
    case VK_RETURN: Book->GoNext(); break;
    case VK_ESCAPE: Minimise(); break;
    case VK_SPACE: {
      // At most one turn in SpaceIntervalMs. The first press always turns:
      // the tick count may well be below the interval when the program has
      // just started. Unsigned difference, so a wrapping count is harmless.
      const std::uint32_t now = GetTickCount();
      if (SpaceBar.Used && now - SpaceBar.LastTick < SpaceIntervalMs) break;
      SpaceBar.Used = true;
      SpaceBar.LastTick = now;
      Book->GoNext();
      break;
    }
    case VK_UP: Book->GoPrevious(); break;
    case VK_DOWN: Book->GoNext(); break;
    case 'V': ShowBuildDate(); break;
    case VK_F4: Stop(); break;
    default: break;
  }
}

const TViewItem* TQuillet::LinkAt(int x, int y) const {
  if (!Surface || !LinkMap) return nullptr;
  if (x < 0 || y < 0 || x >= Surface->Width() || y >= Surface->Height()) return nullptr;
  if (x >= LinkMap->Width || y >= LinkMap->Height) return nullptr;
  return reinterpret_cast<const TViewItem*>(LinkMap->Get(x, y));
}

void TQuillet::MouseMove(int x, int y) {
  if (!Surface) return;
  const Point raw{x, y};
  const Point p = ClampPoint(x, y);
  x = p.x;
  y = p.y;
  ReleaseTimer(Handle, ReaderTimerId);  // a fade starts or goes on
  Point pointer;
  GetCursorPos(&pointer);
  if (Pointer.Dragging) MoveTo(pointer.x - Pointer.DragX, pointer.y - Pointer.DragY);
  if (Pointer.SliderDragging) SliderFollow(raw);
  const int c = HitMap.ControlAt(x, y);
  if (c >= ctNone && c <= ctSlider) RevealLevel = RevealLevels[c];
  if (c == ctNone) Fade.Step = FadeIdle;
  if (Fade.Step == FadeIdle) Fade.Step = -10;  // start a fade
  if (Fade.Step > 0) Fade.Step = 0;            // back to the start of the hold
  if (Fade.HoverControl != c) {
    // The old control's pictures leave the window at once.
    EndBlend();
    Fade.HoverControl = static_cast<std::uint16_t>(c);
    Fade.Step = -10;
  }
  if (LinkAt(x, y)) {
    SetCursor(HandCursor);
    RevealLevel = 1;  // a control under a link stays all but invisible
  }
}

void TQuillet::MouseButton(bool pressed, std::int32_t button, int x, int y) {
  (void)button;  // both buttons act alike
  if (!Surface) return;
  const Point raw{x, y};
  const Point p = ClampPoint(x, y);
  Pointer.ButtonDown = pressed;
  // A held button repeats a corner's turn after 20 ticks counted from this
  // press, whatever an earlier press left in the counter.
  if (pressed) Pointer.RepeatTicks = 0;
  const int control = HitMap.ControlAt(p.x, p.y);
  const int group = HitMap.GroupAt(p.x, p.y);
  const bool endedDrag = !pressed && EndDragsAtRelease();
  if (const TViewItem* item = LinkAt(p.x, p.y)) {
    if (!pressed) FollowLink(*item);
    return;
  }
  switch (control) {
    case ctNone:
      if (pressed) PressOnPage(raw);
      break;
    case ctNextCorner:
      if (pressed) Book->GoNext();
      break;
    case ctPrevCorner:
      if (pressed) Book->GoPrevious();
      break;
    case ctLeftButton:
      if (!pressed) ReleaseLeftButton(group);
      break;
    case ctWindowButton:
      if (!pressed) ReleaseWindowButton(group, endedDrag);
      break;
    case ctSlider:
      if (pressed) PressOnSlider(p);
      break;
    default: break;
  }
}

// Any release ends every drag first, wherever it lands (a link, a control,
// outside the window): nothing may follow a mouse whose button is up. A
// window drag ends where the release says the pointer is (the last pointer
// step before it may never have come as a move).
bool TQuillet::EndDragsAtRelease() {
  if (!Pointer.Dragging && !Pointer.SliderDragging) return false;
  if (Pointer.Dragging) {
    Point pointer;
    GetCursorPos(&pointer);
    MoveTo(pointer.x - Pointer.DragX, pointer.y - Pointer.DragY);
  }
  EndDrags();
  return true;
}

// A press on the page itself starts a window drag.
void TQuillet::PressOnPage(Point raw) {
  Pointer.Dragging = true;
  SetCapture(Handle);
  Pointer.DragX = raw.x;
  Pointer.DragY = raw.y;
}

void TQuillet::ReleaseLeftButton(int group) {
  switch (group) {
    case grAbout: ShowAbout(); break;
    case grPrint: PrintPages(); break;
    case grBack: GoBack(); break;
    default: break;
  }
}

void TQuillet::ReleaseWindowButton(int group, bool endedDrag) {
  // A release that ends a drag begun elsewhere does not close the window.
  if (group == grClose && !endedDrag) {
    Fade.Level = 0;
    Stop();
  } else if (group == grMinimise) {
    Minimise();
  }
}

// The slider keeps the mouse until the release, which may come from
// anywhere on the screen.
void TQuillet::PressOnSlider(Point p) {
  Pointer.SliderDragging = true;
  SetCapture(Handle);
  SliderToPage(p.x, p.y);
}

void TQuillet::EndDrags() {
  const bool any = Pointer.Dragging || Pointer.SliderDragging;
  Pointer.Dragging = false;
  Pointer.SliderDragging = false;
  if (any && GetCapture() == Handle) ReleaseCapture();
}

void TQuillet::FollowLink(const TViewItem& item) {
  const TAnchors& anchors = Book->Tables.Anchors;
  std::string link;
  if (const TStyle* style = Book->Tables.Styles.Get(item.Style)) link = style->Link;
  if (item.Style == PageRefStyle) {
    // A reference to an anchor by number; a number outside the table goes
    // nowhere.
    if (item.Code >= anchors.size()) return;
    link = "#" + anchors[item.Code].Name;
  }
  if (link.empty()) return;
  if (link[0] == '#') {
    const int index = FindAnchor(anchors, link.substr(1));  // exact, case-sensitive
    if (index < 0) return;
    const std::int32_t target = Book->SpreadStart(anchors[static_cast<std::size_t>(index)].Page);
    History.push_back(Book->CurrentIndex());
    Book->SetPage(target);
    return;
  }
  // Anything else leaves the book: the desktop's handler opens it, if it is
  // a link a book may hold (else a message says why not). When none can be
  // started the reader says so, naming the link so that it can be opened
  // by hand; one that starts is reaped by the tick.
  if (const std::string refusal = LinkRefusal(link); !refusal.empty()) {
    RunMessage(FitMessageLines(refusal), LinkFailedCaption, {"Ok"});
    return;
  }
  if (!OpenExternalLink(link)) {
    ShowLinkFailure(link);
    return;
  }
  ReleaseTimer(Handle, ReaderTimerId);
}

void TQuillet::ShowLinkFailure(const std::string& link) {
  RunMessage(FitMessageLines(LinkFailedText + ShownLink(link)), LinkFailedCaption, {"Ok"});
}

void TQuillet::GoBack() {
  if (History.empty()) return;
  const std::int32_t page = History.back();
  History.pop_back();
  Book->SetPage(page);
}

void TQuillet::Minimise() {
  Fade.Step = FadeIdle;
  Fade.Level = 0;
  Recompose = true;  // the restored window shows the page without the controls
  ShowWindow(Handle, SW_MINIMIZE);
}

void TQuillet::ShowTheEnd() {
  Pointer.ButtonDown = false;  // stops an auto-repeat
  // ... and ends a slider drag: its release may well land on the message
  // window, and the page must not follow a mouse whose button is up.
  EndDrags();
  RunMessage("THE END", "THE END", {"Ok"});
}
