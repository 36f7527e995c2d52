// The message queue shared by both backends: posted and input messages in
// order, generated paint and timer messages, the quit flag.
//
// Retrieval order (GetMessageA, PeekMessageA): posted and input messages
// first, in the order they came; then the quit message (no window filter
// only); then WM_PAINT for a showing window with an update region (creation
// order); then WM_TIMER for a due timer (earliest due first). A timer yields
// one WM_TIMER however many periods passed, and its next period starts when
// that message is taken.
#pragma once

#include <cstdint>

#include "platform/api.h"

namespace plat::detail {

// Queue entries the layer handles itself at retrieval time (never returned):
// the native keyboard focus moved to (wParam 1) or away from (0) a window.
inline constexpr std::uint32_t InternalFocus = 0x7FFF0001;

void Post(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp);
void PostFront(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp);
// A mouse move replaces a mouse move of the same window and buttons that is
// the last message still waiting, as repeated moves coalesce.
void PostMouseMove(HWND w, WPARAM wp, LPARAM lp);
void PostQuit(int exitCode);

// Takes (or, remove false, copies) the next message by the order above.
// Pumps nothing and never waits. allowQuit false leaves the quit flag alone.
bool TakeMessage(Message* out, HWND filter, std::uint32_t min, std::uint32_t max, bool remove,
                 bool allowQuit);
// Milliseconds until the next timer (of the filter's window, or any) is
// due: 0 when one is due now, backend::WaitForever when there are none.
std::uint32_t MsUntilNextTimer(HWND filter = nullptr);

// Drops a dying window's queued messages and timers.
void ForgetWindowMessages(HWND w);
// Drops the native focus news still queued (InternalFocus): a backend that
// has just asked for a window's activation knows it is out of date.
void ForgetFocusNews();
void ResetQueue();

// The character a key types under the current shift/ctrl state, or 0.
int CharForKey(int virtualKey, bool shift, bool ctrl);
bool ShiftHeld();
bool CtrlHeld();

}  // namespace plat::detail
