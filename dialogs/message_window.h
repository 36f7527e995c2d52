// The message window: a self-drawn 390 x 158 window showing a message of one
// or more lines over the shared MessageSurface and, along its bottom right,
// up to four labelled buttons. RunMessage shows one modally; ShowInfo shows
// one without buttons and returns at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/api.h"
#include "winfw/window.h"

// A button of a message window: its box in window coordinates and its label.
struct TBoxButton {
  plat::Rect Box{};
  std::string Label;
};

class THelpWin : public TWin {
 public:
  std::string Text;                 // lines separated by CR; LF ignored
  std::vector<TBoxButton> Buttons;  // in the order the labels were given
  std::int32_t Hover = -1;          // button under the mouse, -1 none
  std::int32_t Result = 0;          // chosen button, -1 none
  plat::HFONT Font = nullptr;       // slot for SetSimpleFont

  // Creates, shows, renders and paints the window. Only the first four
  // labels become buttons (a fifth would lie outside the window).
  THelpWin(const std::string& text, const std::string& caption,
           const std::vector<std::string>& labels);
  // Destroys the window (BeforeDestroy releases the font) if its owner has
  // not done so yet.
  ~THelpWin() override;

  // Draws the message area, the text and the buttons into MessageSurface.
  void Render();

  void BeforeDestroy() override;
  void Paint() override;
  void MouseMove(int x, int y) override;
  void MouseButton(bool pressed, std::int32_t button, int x, int y) override;
  void KeyEvent(bool pressed, plat::WPARAM key) override;
  // Adds WM_ACTIVATE: losing activation stops the window.
  bool Dispatch(TMessage& m) override;
};

// Shows a modal message and returns the index of the chosen button (-1 when
// a key closed it without choosing one). While another modal message runs it
// shows nothing and returns RefusedMessage.
inline constexpr int RefusedMessage = -1;
int RunMessage(const std::string& text, const std::string& caption,
               const std::vector<std::string>& labels);

// Whether a modal message is running now.
bool MessageRunning();

// The newest message window that is shown (modal or not), or null.
THelpWin* ShownMessageWindow();

// The widest a line of message text may be, in pixels of the message font:
// the message area runs from x 20 to x 378.
inline constexpr int MessageTextWidth = 378 - 20;
// The face of the message window's text (and of the windows drawn in its
// look); quillet-bind carries it with every book.
inline constexpr const char* MessageFace = "Arial";

// Text whose every line fits MessageTextWidth in the message font: a line
// that would run past it is broken at its last space that fits (the space
// becomes the line break), or inside a word that is wider on its own (a long
// file name). The window itself never wraps, so text that is not our own
// (a loader's error naming a file) goes through this first.
std::string FitMessageLines(const std::string& text);

// Shows a message without buttons, pumps one of its messages and returns the
// window; the caller pumps it, then stops and destroys it.
std::unique_ptr<THelpWin> ShowInfo(const std::string& text, const std::string& caption);
