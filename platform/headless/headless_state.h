// Shared state of the headless backend (clock, screen, idle policy).
#pragma once

#include <cstdint>

#include "platform/headless/control.h"

namespace plat::headless {

struct State {
  std::uint32_t clock = StartTicks;
  Size screen{1024, 768};
  Point screenOrigin;  // the virtual display's top-left corner on the desktop
  IdleHook hook;
  std::uint32_t idleLimit = DefaultIdleLimitMs;
  std::uint32_t idleSpent =
      0;  // virtual time the idle policy moved on since the last outside event
};
State& TheState();

}  // namespace plat::headless
