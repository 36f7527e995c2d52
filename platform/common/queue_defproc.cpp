// The system's own part of message handling, and key-to-character
// translation.
#include "platform/common/queue.h"
#include "platform/common/windows.h"

namespace plat::detail {

// Characters of the keys that type one, as a US keyboard without dead keys
// gives them: letters (upper case with Shift, control codes with Ctrl),
// digits and keypad digits without Shift, space, backspace, tab, enter and
// escape. Other keys type nothing.
int CharForKey(int vk, bool shift, bool ctrl) {
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return vk - 'A' + 1;
    return shift ? vk : vk + ('a' - 'A');
  }
  if (vk >= '0' && vk <= '9') return shift || ctrl ? 0 : vk;
  if (vk >= 96 && vk <= 105) return '0' + (vk - 96);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_BACK: return 8;
    case VK_TAB: return ctrl ? 0 : 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    default: return 0;
  }
}

}  // namespace plat::detail

namespace plat {

constexpr WPARAM SC_RESTORE = 0xF120;

// The close command becomes a close request, a close request destroys the
// window (WM_DESTROY, then WM_NCDESTROY), Alt+F4 is the close command, and
// an unhandled paint validates the window.
LRESULT DefWindowProcA(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  if (!detail::Live(w)) return 0;
  switch (msg) {
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_CLOSE: SendMessageA(w, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(w, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(w, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_CLOSE: DestroyWindow(w); return 0;
    case WM_SYSKEYDOWN:
      if (wp == static_cast<WPARAM>(VK_F4) && (static_cast<std::uint32_t>(lp) & (1u << 29)))
        SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_PAINT:
      BeginPaint(w);
      EndPaint(w);
      return 0;
    default: return 0;
  }
}

}  // namespace plat
