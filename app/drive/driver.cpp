#include "app/drive/driver.h"

#include <cstdio>
#include <vector>

#include "app/reader/reader.h"
#include "app/reader/reader_state.h"
#include "app/drive/png_write.h"
#include "dialogs/message_window.h"
#include "platform/headless/control.h"
#include "winfw/window.h"

namespace hl = plat::headless;

TDriver::TDriver(std::istream& script, std::ostream& out, std::ostream& err)
    : script_(script), out_(out), err_(err) {}

void TDriver::Install() {
  // The hook captures this, so the driver must stay alive and in place for as long as the backend
  // may call it.
  hl::SetIdleHook([this] { return Step(); });
}

bool TDriver::Next(TDriveCommand& command) {
  if (havePending_) {
    command = pending_;
    havePending_ = false;
    return true;
  }
  std::string text;
  while (!failed_ && std::getline(script_, text)) {
    ++line_;
    std::string error;
    if (!ParseDriveLine(text, command, error)) {
      err_ << "quillet-drive: line " << line_ << ": " << error << ": " << text << std::endl;
      failed_ = true;
      return false;
    }
    if (command.Op != TDriveOp::Skip) return true;
  }
  return false;
}

bool TDriver::Preamble() {
  TDriveCommand c;
  while (Next(c)) {
    if (c.Op != TDriveOp::Screen) {
      pending_ = c;
      havePending_ = true;
      break;
    }
    Carry(c);
  }
  // A script that ends here, even an empty one, is no failure; the first Step then finds the end.
  return !failed_;
}

bool TDriver::Step() {
  if (waiting_) {
    // A wait may take several idle calls. Once the clock is there, the same call goes on to the
    // next command.
    if (hl::AdvanceTowards(waitUntil_)) return true;
    waiting_ = false;
  }
  if (ended_) return false;
  TDriveCommand c;
  if (!Next(c)) {
    if (failed_) {
      // A line that does not parse stops everything at once.
      out_.flush();
      err_.flush();
      std::fflush(nullptr);
      // This leaves from inside the reader's message loop: main never gets control back, so its
      // exit status is set here.
      std::exit(2);
    }
    ended_ = true;  // the backend now closes the windows as the system would
    return false;
  }
  Carry(c);
  return true;
}

// Window coordinates of the active window (a message while one is open),
// else of the reader window, to screen coordinates.
plat::Point TDriver::ToScreen(int x, int y) const {
  plat::HWND target = plat::GetActiveWindow();
  if (!target || !plat::IsWindow(target)) {
    TQuillet* reader = RunningReader();
    target = reader ? reader->Handle : nullptr;
  }
  hl::WindowView view;
  // With the window's corner at (100, 50), the script's (10, 20) becomes (110, 70) on the screen.
  // Without a window the numbers are taken as screen coordinates.
  if (target && hl::Inspect(target, &view)) return {view.rect.left + x, view.rect.top + y};
  return {x, y};
}

void TDriver::Carry(const TDriveCommand& c) {
  switch (c.Op) {
    case TDriveOp::Skip: break;
    case TDriveOp::Screen: hl::SetScreenSize(c.X, c.Y); break;
    case TDriveOp::Key: hl::TypeKey(c.Key); break;
    case TDriveOp::KeyDown: hl::KeyDown(c.Key); break;
    case TDriveOp::KeyUp: hl::KeyUp(c.Key); break;
    case TDriveOp::Move: {
      const plat::Point p = ToScreen(c.X, c.Y);
      hl::MovePointer(p.x, p.y);
      break;
    }
    case TDriveOp::Press:
    case TDriveOp::Release: {
      const plat::Point p = ToScreen(c.X, c.Y);
      hl::MovePointer(p.x, p.y);
      if (c.Op == TDriveOp::Press)
        hl::PressButton(c.Button);
      else
        hl::ReleaseButton(c.Button);
      break;
    }
    case TDriveOp::Click: {
      const plat::Point p = ToScreen(c.X, c.Y);
      hl::Click(p.x, p.y);
      break;
    }
    case TDriveOp::DblClick: {
      const plat::Point p = ToScreen(c.X, c.Y);
      hl::DoubleClick(p.x, p.y);
      break;
    }
    case TDriveOp::Wait:
      waitUntil_ = hl::Now() + c.Ms;
      waiting_ = c.Ms > 0;
      break;
    case TDriveOp::Shot: Shot(c.File, false); break;
    case TDriveOp::ShotMessage: Shot(c.File, true); break;
    case TDriveOp::State: out_ << StateLine() << std::endl; break;
  }
}

void TDriver::Shot(const std::string& file, bool message) {
  plat::HWND w = nullptr;
  if (message) {
    w = ShownDialog();
  } else if (TQuillet* reader = RunningReader()) {
    w = reader->Handle;
  }
  hl::WindowView view;
  if (!w || !hl::Inspect(w, &view)) {
    err_ << "quillet-drive: line " << line_ << ": no " << (message ? "message" : "reader")
         << " window to shoot" << std::endl;
    return;
  }
  const int width = view.rect.right - view.rect.left, height = view.rect.bottom - view.rect.top;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width > 0 ? width : 0) *
                                    static_cast<std::size_t>(height > 0 ? height : 0));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * width + x] = hl::WindowPixel(w, x, y);
  if (!WritePng(file, pixels.data(), width, height))
    err_ << "quillet-drive: line " << line_ << ": cannot write " << file << std::endl;
}

THelpWin* TDriver::OpenMessage() { return ShownMessageWindow(); }

std::string TDriver::StateLine() { return ReaderStateLine(); }
