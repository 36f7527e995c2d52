// The life of a native window as both desktop backends (SDL, Windows) lead
// it: made at the window's first show, and made anew when the tool-window
// bit changes (a window with a taskbar button and one without are different
// kinds of native window on both systems). The backend's NativeWindow has
// `bool tool` (made as a tool window) and `bool shown`; Life provides
//   static void Make(WindowRec&)        makes the native window
//   static void Sync(WindowRec&)        brings it in line with visible/minimized
#pragma once

#include "platform/common/windows.h"

namespace plat::detail {

// A utility window without a taskbar button (WS_EX_TOOLWINDOW).
inline bool IsToolWindow(const WindowRec& w) { return (w.exStyle & WS_EX_TOOLWINDOW) != 0; }

template <class Life>
void NativeShown(WindowRec& w) {
  if (w.visible && !w.native) Life::Make(w);
  Life::Sync(w);
}

// (Native is the backend's type, complete where this is used.)
template <class Life, class Native = backend::NativeWindow>
void NativeStyled(WindowRec& w) {
  if (!w.native) return;
  const Native& n = *w.native;
  if (n.tool == IsToolWindow(w)) return;
  const bool showing = n.shown;
  w.native.reset();
  if (!showing) return;  // made again at the next show
  Life::Make(w);
  Life::Sync(w);
}

}  // namespace plat::detail
