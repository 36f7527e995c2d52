#include "app/reader/reader_state.h"

#include <cstdio>
#include <sstream>

#include "app/print/print_dialog.h"
#include "app/reader/reader.h"
#include "dialogs/message_window.h"

using namespace plat;

namespace {

// %g drops trailing zeros: 16.0 prints as 16, 0.5 as 0.5.
std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

const char* CursorName() {
  const HCURSOR c = GetCursor();
  if (!c) return "none";
  return c == LoadCursorA(ModuleInstance(), "HANDPOINT") ? "hand" : "arrow";
}

}  // namespace

HWND ShownDialog() {
  if (const THelpWin* m = ShownMessageWindow()) return m->Handle;
  const TPrintDialog* d = OpenPrintDialog();
  return d && d->Handle && IsWindowVisible(d->Handle) ? d->Handle : nullptr;
}

std::string ShownDialogText() {
  if (const THelpWin* m = ShownMessageWindow()) return m->Text;
  return ShownDialog() ? PrintDialogCaption : "";
}

// Escaping the backslash too keeps a line feed (\n) distinct from a literal backslash followed by
// n (\\n).
std::string EscapeStateText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ReaderStateLine() {
  std::ostringstream s;
  TQuillet* r = RunningReader();
  Rect rect;
  const bool haveWindow = r && r->Handle && GetWindowRect(r->Handle, &rect);
  s << "page=" << (r && r->Book ? r->Book->CurrentIndex() : -1);
  if (haveWindow)
    s << " window=" << rect.left << ',' << rect.top << ',' << rect.right - rect.left << ','
      << rect.bottom - rect.top;
  else
    s << " window=none";
  s << " fadestep=" << (r ? r->Fade.Step : FadeIdle)
    << " fadelevel=" << Number(r ? r->Fade.Level : 0)
    << " hover=" << (r ? r->Fade.HoverControl : 0);
  s << " visible=" << (haveWindow && IsWindowVisible(r->Handle))
    << " minimized=" << (haveWindow && IsIconic(r->Handle));
  s << " pages=" << (r && r->Book ? r->Book->PageCount() : 0);
  s << " history=" << (r ? r->History.size() : 0);
  s << " cursor=" << CursorName();
  s << " message=\"" << EscapeStateText(ShownDialogText()) << '"';
  return s.str();
}
