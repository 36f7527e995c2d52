// The script language of quillet-drive: one command per line.
//
//   screen W H            size of the virtual screen
//   key VK                press and release a key (keydown + keyup)
//   keydown VK / keyup VK one half of it
//   move X Y              the pointer to (X, Y) of the active window
//   press X Y [left|right] / release X Y [left|right]
//   click X Y             press and release the left button
//   dblclick X Y          two clicks that make a double click
//   wait MS               advance the virtual clock, delivering timers and paints
//   shot FILE.png         the reader window's pixels as on screen
//   shot-message FILE.png the open message window on its own
//   state                 one line of state to standard output
//
// VK is a virtual-key code in decimal (1-255) or one of the names
// KeyCodeByName knows (Enter, Escape, Space, Up, F4, a letter ...). Blank lines and lines whose
// first non-blank character is '#' are skipped.
#pragma once

#include <cstdint>
#include <string>

#include "app/reader/reader_state.h"  // the state line and its escaping

enum class TDriveOp {
  Skip,
  Screen,
  Key,
  KeyDown,
  KeyUp,
  Move,
  Press,
  Release,
  Click,
  DblClick,
  Wait,
  Shot,
  ShotMessage,
  State,
};

struct TDriveCommand {
  TDriveOp Op = TDriveOp::Skip;
  int X = 0, Y = 0;      // screen: W, H; pointer commands: window coordinates
  int Key = 0;           // virtual-key code
  int Button = 0;        // 0 left, 1 right
  std::uint32_t Ms = 0;  // wait
  std::string File;      // shot, shot-message
};

// Largest wait of one line, and largest virtual screen side.
inline constexpr std::uint32_t MaxDriveWaitMs = 24u * 60u * 60u * 1000u;
inline constexpr int MaxDriveScreenSide = 16384;

// Parses one script line. Returns false, with a reason in error, for a line
// that is not a command.
bool ParseDriveLine(const std::string& line, TDriveCommand& command, std::string& error);

// A virtual-key code for a name ("Enter", "F4", "A"; letter case does not
// matter), or -1. Digits are not names: a number is a key code.
int KeyCodeByName(const std::string& name);
