// quillet-drive's engine: feeds script commands to the reader running on the
// headless backend. It is the backend's idle hook: each time the program
// waits for a message and none is there, the next command is carried out
// (input is queued, the clock moved, a picture or the state written), so the
// commands reach whichever window's loop is running, the reader's or a
// modal message's.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "app/drive/script.h"
#include "platform/api.h"

class THelpWin;

class TDriver {
 public:
  TDriver(std::istream& script, std::ostream& out, std::ostream& err);

  // Carries out the `screen` lines at the top of the script, so that the
  // reader starts on that screen. False after a line that does not parse.
  bool Preamble();
  // The idle hook: one step of the script. False once the script has ended
  // (the backend then sends the system close command, window by window).
  bool Step();
  // Installs Step as the headless backend's idle hook.
  void Install();

  bool Failed() const { return failed_; }
  int LineNumber() const { return line_; }

  // The message window on screen, if any; its text for `state`.
  static THelpWin* OpenMessage();
  // One line of state, without the line feed.
  static std::string StateLine();

 private:
  bool Next(TDriveCommand& command);  // false at the end or on an error
  void Carry(const TDriveCommand& command);
  plat::Point ToScreen(int x, int y) const;
  void Shot(const std::string& file, bool message);

  std::istream& script_;
  std::ostream& out_;
  std::ostream& err_;
  int line_ = 0;
  bool failed_ = false;
  bool ended_ = false;
  bool havePending_ = false;
  TDriveCommand pending_;
  bool waiting_ = false;
  std::uint32_t waitUntil_ = 0;
};
