// Input and pixels of an X display as a test driver needs them: pointer
// moves, buttons and keys sent through the X test extension, the screen's
// pixels read back. Used by quillet-xdrive only; the program itself never
// links this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::xtest {

class TXDisplay {
 public:
  // The display $DISPLAY names; null when there is none or it lacks the
  // test extension.
  static std::unique_ptr<TXDisplay> Open();
  ~TXDisplay();
  TXDisplay(const TXDisplay&) = delete;
  TXDisplay& operator=(const TXDisplay&) = delete;

  int Width() const;
  int Height() const;
  // Each call returns once the server has carried it out.
  void MovePointer(int x, int y);
  void Button(int button, bool down);  // 0 left, 1 right
  // Gives the keyboard to the top-level window at (x, y), as a window
  // manager would when it is activated (with none, keys go where the
  // pointer is; programs that take the focus themselves need not this).
  // Under a window manager, to the client window inside its frame.
  void FocusTopWindowAt(int x, int y);
  // A virtual-key code (letters, digits, F1-F12, Enter, Escape, the arrows,
  // ...); false for a key the display has no key for.
  bool Key(int virtualKey, bool down);
  // The screen's pixels in a rectangle, 0x00RRGGBB, top row first; empty
  // when the rectangle cannot be read.
  std::vector<std::uint32_t> Grab(int x, int y, int width, int height);

 private:
  struct Impl;
  explicit TXDisplay(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::xtest
