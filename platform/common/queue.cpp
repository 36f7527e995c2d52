// The message queue, timers and the quit flag, and the calls built on them.
#include "platform/common/queue.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/common/backend.h"
#include "platform/common/windows.h"

namespace plat::detail {

namespace {

// Keeps one process-wide set of posted messages, timers and a quit flag, and hands them out one at
// a time through TakeMessage. GetMessageA and PeekMessageA first pump the backend, which gives new
// input the chance to enter the queue, then ask TakeMessage. Only posted messages are stored:
// quit, paint and timer messages are built on demand from the flag, the windows' update regions
// and the timers' due times. DispatchMessageA then passes a taken message to its window's
// procedure, while SendMessageA calls that procedure directly.
constexpr std::uint32_t MinimumTimerMs = 10;

struct Timer {
  HWND window = nullptr;
  std::uintptr_t id = 0;
  std::uint32_t interval = 0;
  // Clock value of the next tick, which may wrap past zero; compare it through a signed
  // difference, never with a plain less-than.
  std::uint32_t due = 0;
  std::uint64_t serial = 0;
  // A held timer yields no message and does not shorten the wait, but keeps its due time for
  // ReleaseTimer.
  bool held = false;
};

struct QueueState {
  std::deque<Message> posted;
  std::vector<Timer> timers;
  std::uint64_t nextTimerSerial = 1;
  std::uintptr_t nextThreadTimerId = 1;
  bool quitPending = false;
  int exitCode = 0;
};

QueueState& Q() {
  static QueueState state;
  return state;
}

// Wrapping millisecond clock: is `when` at or before `now`?
bool Reached(std::uint32_t when, std::uint32_t now) {
  // The unsigned difference survives the wrap: when 0xFFFFFFF0 and now 0x10 differ by 32, so the
  // time counts as reached. This holds while the two times lie less than 2^31 ms apart.
  return static_cast<std::int32_t>(now - when) >= 0;
}

bool InRange(std::uint32_t msg, std::uint32_t min, std::uint32_t max) {
  // Both limits zero means no limit at all; otherwise the range includes both ends.
  return (min == 0 && max == 0) || (msg >= min && msg <= max);
}

bool Matches(HWND window, HWND filter) { return !filter || window == filter; }

bool IsButtonPress(std::uint32_t msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN ||
         msg == WM_RBUTTONDBLCLK;
}

Message Make(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  Message m;
  m.hwnd = w;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = backend::Now();
  return m;
}

// Acts only when the news still changes something. If focus went from A to B and B is already
// active, the late loss for A is ignored instead of leaving no window active.
void HandleFocus(const Message& m) {
  if (!Live(m.hwnd)) return;
  if (m.wParam) {
    if (Windows().active != m.hwnd) SetActiveWindow(m.hwnd);
  } else if (Windows().active == m.hwnd) {
    SetActiveWindow(nullptr);
  }
}

// Posted and input messages. A press activates the window it lands on when
// it is taken, as a click on an inactive window does on a desktop.
bool TakePosted(Message* out, HWND filter, std::uint32_t min, std::uint32_t max, bool remove) {
  auto& q = Q().posted;
  for (;;) {
    std::size_t i = 0;
    for (; i < q.size(); ++i) {
      const Message& m = q[i];
      // Focus news stops the scan whatever the filter or range, so a narrow or non-removing call
      // still applies it and it is never returned.
      if (m.message == InternalFocus) break;
      if (Matches(m.hwnd, filter) && InRange(m.message, min, max)) break;
    }
    if (i == q.size()) return false;
    // Copied, not referenced, because the erase below would leave a reference dangling.
    const Message m = q[i];
    if (m.message == InternalFocus) {
      q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
      HandleFocus(m);
      // The scan restarts from the front, since activation may have changed the queue.
      continue;
    }
    if (!remove) {
      *out = m;
      return true;
    }
    q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
    if (IsButtonPress(m.message) && Live(m.hwnd) && Windows().active != m.hwnd) {
      SetActiveWindow(m.hwnd);
      // Activation can end the window's life; its press is then dropped and the search goes on.
      if (!Live(m.hwnd)) continue;
    }
    *out = m;
    return true;
  }
}

Timer* DueTimer(HWND filter) {
  const std::uint32_t now = backend::Now();
  Timer* best = nullptr;
  for (Timer& t : Q().timers) {
    if (t.held || !Reached(t.due, now)) continue;
    if (filter ? t.window != filter : false) continue;
    // Earliest due wins by signed difference, so order holds across the clock's wrap; equal due
    // times fall back to the older serial.
    if (!best || static_cast<std::int32_t>(t.due - best->due) < 0 ||
        (t.due == best->due && t.serial < best->serial))
      best = &t;
  }
  return best;
}

}  // namespace

void Post(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  Q().posted.push_back(Make(w, msg, wp, lp));
}

void PostFront(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  Q().posted.push_front(Make(w, msg, wp, lp));
}

void PostMouseMove(HWND w, WPARAM wp, LPARAM lp) {
  auto& q = Q().posted;
  if (!q.empty() && q.back().message == WM_MOUSEMOVE && q.back().hwnd == w &&
      q.back().wParam == wp) {
    q.back() = Make(w, WM_MOUSEMOVE, wp, lp);
    return;
  }
  q.push_back(Make(w, WM_MOUSEMOVE, wp, lp));
}

// A flag, not a queue entry, so messages already posted still come out first. A second call before
// it is taken replaces the exit code.
void PostQuit(int exitCode) {
  Q().quitPending = true;
  Q().exitCode = exitCode;
}

bool TakeMessage(Message* out, HWND filter, std::uint32_t min, std::uint32_t max, bool remove,
                 bool allowQuit) {
  if (TakePosted(out, filter, min, max, remove)) return true;
  QueueState& s = Q();
  if (allowQuit && s.quitPending && !filter && InRange(WM_QUIT, min, max)) {
    if (remove) s.quitPending = false;
    *out = Make(nullptr, WM_QUIT, static_cast<WPARAM>(s.exitCode), 0);
    return true;
  }
  if (InRange(WM_PAINT, min, max)) {
    HWND first = nullptr;  // the oldest window with something to paint
    for (HWND w : Windows().zOrder)
      if (w->dirty && w->Showing() && Matches(w, filter) && (!first || w->serial < first->serial))
        first = w;
    if (first) {
      *out = Make(first, WM_PAINT, 0, 0);  // stays due until the region is validated
      return true;
    }
  }
  if (InRange(WM_TIMER, min, max)) {
    if (Timer* t = DueTimer(filter)) {
      *out = Make(t->window, WM_TIMER, t->id, 0);
      if (remove) t->due = backend::Now() + t->interval;
      return true;
    }
  }
  return false;
}

std::uint32_t MsUntilNextTimer(HWND filter) {
  const std::uint32_t now = backend::Now();
  std::uint32_t wait = backend::WaitForever;
  for (const Timer& t : Q().timers) {
    if (t.held || (filter && t.window != filter)) continue;
    const std::uint32_t left = Reached(t.due, now) ? 0 : t.due - now;
    wait = std::min(wait, left);
  }
  return wait;
}

void ForgetWindowMessages(HWND w) {
  auto& q = Q().posted;
  q.erase(std::remove_if(q.begin(), q.end(), [w](const Message& m) { return m.hwnd == w; }),
          q.end());
  auto& timers = Q().timers;
  timers.erase(
      std::remove_if(timers.begin(), timers.end(), [w](const Timer& t) { return t.window == w; }),
      timers.end());
}

void ForgetFocusNews() {
  auto& q = Q().posted;
  q.erase(std::remove_if(q.begin(), q.end(),
                         [](const Message& m) { return m.message == InternalFocus; }),
          q.end());
}

void ResetQueue() { Q() = QueueState{}; }

}  // namespace plat::detail

namespace plat {

using namespace detail;

bool GetMessageA(Message* msg, HWND filter, std::uint32_t min, std::uint32_t max) {
  Message local;
  // A null msg still takes the message; the local gives the quit test below something to read.
  if (!msg) msg = &local;
  for (;;) {
    backend::Pump(0);
    if (TakeMessage(msg, filter, min, max, true, true)) return msg->message != WM_QUIT;
    // Sleeps no longer than the next matching timer allows, then loops to look again, as waking up
    // does not promise a matching message.
    backend::Pump(MsUntilNextTimer(filter));
  }
}

bool PeekMessageA(Message* msg, HWND filter, std::uint32_t min, std::uint32_t max,
                  std::uint32_t remove) {
  Message local;
  if (!msg) msg = &local;
  backend::Pump(0);
  if (TakeMessage(msg, filter, min, max, (remove & PM_REMOVE) != 0, true)) return true;
  backend::PollFoundNothing();
  return false;
}

// Thread messages (no window) and timer procedures reach no procedure here.
LRESULT DispatchMessageA(const Message* msg) {
  if (!msg) return 0;
  WindowRec* rec = Live(msg->hwnd);
  if (!rec || !rec->proc) return 0;
  if (msg->message != WM_PAINT) return rec->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // Copied before the call, since the procedure may change the region; the comparison afterwards
  // goes by handle because the window may be gone by then.
  const Rect before = rec->update;
  const LRESULT r = rec->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  ValidateIfUnpainted(msg->hwnd, before);
  return r;
}

LRESULT SendMessageA(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  WindowRec* rec = Live(w);
  if (!rec || !rec->proc) return 0;
  return rec->proc(w, msg, wp, lp);
}

bool PostMessageA(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  if (w && !Live(w)) return false;
  Post(w, msg, wp, lp);
  return true;
}

void PostQuitMessage(int exitCode) { PostQuit(exitCode); }

bool TranslateMessage(const Message* msg) {
  if (!msg) return false;
  const std::uint32_t m = msg->message;
  if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return false;
  if (m == WM_KEYDOWN) {
    const int ch = CharForKey(static_cast<int>(msg->wParam), ShiftHeld(), CtrlHeld());
    // Placed at the front so the character comes out before keys already waiting. Key 65 without
    // Shift or Ctrl gives 97, the letter a.
    if (ch) PostFront(msg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), msg->lParam);
  }
  return true;
}

std::uintptr_t SetTimer(HWND w, std::uintptr_t id, std::uint32_t elapseMs, void*) {
  if (w && !Live(w)) return 0;
  QueueState& s = Q();
  // Without a window the caller's id is ignored and a fresh one issued, so such a call always adds
  // a timer.
  if (!w) id = s.nextThreadTimerId++;
  const std::uint32_t interval = std::max(elapseMs, MinimumTimerMs);
  const std::uint32_t due = backend::Now() + interval;
  for (Timer& t : s.timers) {
    // An existing timer is re-armed in place and keeps its serial, and a hold on it ends.
    if (t.window == w && t.id == id) {
      t.interval = interval;
      t.due = due;
      t.held = false;
      return id ? id : 1;
    }
  }
  s.timers.push_back({w, id, interval, due, s.nextTimerSerial++});
  return id ? id : 1;
}

bool KillTimer(HWND w, std::uintptr_t id) {
  auto& timers = Q().timers;
  const auto before = timers.size();
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const Timer& t) { return t.window == w && t.id == id; }),
               timers.end());
  return timers.size() != before;
}

namespace {

Timer* FindTimer(HWND w, std::uintptr_t id) {
  for (Timer& t : Q().timers)
    if (t.window == w && t.id == id) return &t;
  return nullptr;
}

}  // namespace

bool HoldTimer(HWND w, std::uintptr_t id) {
  Timer* t = FindTimer(w, id);
  if (!t) return false;
  t->held = true;
  return true;
}

// A tick that came due while held was one a running timer would have
// delivered then (and rescheduled a period on): the next one due is the
// first of due + k periods after now.
bool ReleaseTimer(HWND w, std::uintptr_t id) {
  Timer* t = FindTimer(w, id);
  if (!t) return false;
  if (t->held) {
    t->held = false;
    const std::uint32_t now = backend::Now();
    // With due 100, interval 50 and now 230, 130 / 50 + 1 gives 3 periods, so due becomes 250. At
    // exactly 200 it also becomes 250, strictly later than now. SetTimer's minimum keeps the
    // divisor above zero.
    if (Reached(t->due, now)) t->due += ((now - t->due) / t->interval + 1) * t->interval;
  }
  return true;
}

}  // namespace plat
