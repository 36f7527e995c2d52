// What the reader window does in answer to the user: keys, mouse buttons
// and movement, dragging the borderless window, links and their history.
#include "app/reader/reader.h"
#include "app/reader/open_link.h"
#include "layout/anchors.h"
#include "dialogs/message_window.h"
#include "styles/styles.h"
#include "layout/hit_map.h"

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
    case WM_CAPTURECHANGED:
      // The capture has gone (released, or taken by another window): the
      // drag ends without releasing someone else's capture.
      Dragging = false;
      SliderDragging = false;
      return true;
    default:
      return TWin::Dispatch(m);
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
      if (SpaceUsed && now - LastSpaceTick < SpaceIntervalMs) break;
      SpaceUsed = true;
      LastSpaceTick = now;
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
  if (!Surface || !Composite) return;
  const Point p = ClampPoint(x, y);
  x = p.x;
  y = p.y;
  ReleaseTimer(Handle, ReaderTimerId);  // a fade starts or goes on
  Point pointer;
  GetCursorPos(&pointer);
  if (Dragging) MoveTo(pointer.x - DragX, pointer.y - DragY);
  if (SliderDragging) SliderToPage(x, y);
  const int c = ControlAt(x, y);
  if (c >= 0 && c <= 5) RevealLevel = RevealLevels[c];
  if (c == 0) FadeStep = FadeIdle;
  if (FadeStep == FadeIdle) FadeStep = -10;  // start a fade
  if (FadeStep > 0) FadeStep = 0;            // back to the start of the hold
  if (HoverControl != c) {
    // The old control's pictures leave the composite at once.
    RestoreComposite();
    HoverControl = static_cast<std::uint16_t>(c);
    FadeStep = -10;
  }
  if (LinkAt(x, y)) {
    SetCursor(HandCursor);
    RevealLevel = 1;  // a control under a link stays all but invisible
  }
}

void TQuillet::MouseButton(bool pressed, std::int32_t button, int x, int y) {
  (void)button;  // both buttons act alike
  if (!Surface) return;
  const int rawX = x, rawY = y;
  const Point p = ClampPoint(x, y);
  x = p.x;
  y = p.y;
  ButtonDown = pressed;
  // A held button repeats a corner's turn after 20 ticks counted from this
  // press, whatever an earlier press left in the counter.
  if (pressed) RepeatTicks = 0;
  const int c = ControlAt(x, y);
  const int g = GroupAt(x, y);
  // Any release ends every drag first, wherever it lands (a link, a
  // control, outside the window): nothing may follow a mouse whose button
  // is up. A window drag ends where the release says the pointer is (the
  // last pointer step before it may never have come as a move).
  const bool endsDrag = !pressed && (Dragging || SliderDragging);
  if (endsDrag) {
    if (Dragging) {
      Point pointer;
      GetCursorPos(&pointer);
      MoveTo(pointer.x - DragX, pointer.y - DragY);
    }
    EndDrags();
  }
  if (const TViewItem* item = LinkAt(x, y)) {
    if (!pressed) FollowLink(*item);
    return;
  }
  if (c == 0 && pressed) {
    Dragging = true;
    SetCapture(Handle);
    DragX = rawX;
    DragY = rawY;
  }
  if (pressed) {
    if (c == 2) Book->GoNext();
    if (c == 3) Book->GoPrevious();
  } else {
    if (c == 1) {
      if (g == 1) ShowAbout();
      if (g == 2) PrintPages();
      if (g == 4) GoBack();
    }
    if (c == 4) {
      if (g == 1 && !endsDrag) {
        FadeLevel = 0;
        Stop();
        return;
      }
      if (g == 2) Minimise();
    }
  }
  if (c == 5 && pressed) {
    // The slider keeps the mouse until the release, which may come from
    // anywhere on the screen.
    SliderDragging = true;
    SetCapture(Handle);
    SliderToPage(x, y);
  }
}

void TQuillet::EndDrags() {
  const bool any = Dragging || SliderDragging;
  Dragging = false;
  SliderDragging = false;
  if (any && GetCapture() == Handle) ReleaseCapture();
}

void TQuillet::FollowLink(const TViewItem& item) {
  std::string link;
  if (const TStyle* style = GetStyle(item.Style)) link = style->Link;
  if (item.Style == PageRefStyle) {
    // A reference to an anchor by number; a number outside the table goes
    // nowhere.
    if (item.Code >= Anchors.size()) return;
    link = "#" + Anchors[item.Code].Name;
  }
  if (link.empty()) return;
  if (link[0] == '#') {
    const int index = FindAnchor(link.substr(1));  // exact, case-sensitive
    if (index < 0) return;
    const std::int32_t target = Book->SpreadStart(Anchors[static_cast<std::size_t>(index)].Page);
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
  FadeStep = FadeIdle;
  FadeLevel = 0;
  Recompose = true;  // the restored window shows the page without the controls
  ShowWindow(Handle, SW_MINIMIZE);
}

void TQuillet::ShowTheEnd() {
  ButtonDown = false;  // stops an auto-repeat
  // ... and ends a slider drag: its release may well land on the message
  // window, and the page must not follow a mouse whose button is up.
  EndDrags();
  RunMessage("THE END", "THE END", {"Ok"});
}
