// The window framework: TWin is the base of every window of the program. It
// registers the one window class, creates the window, binds the handle to the
// object through a link record in the window's user data, routes every
// message by number to a handler, turns input messages into virtual
// operations with decoded arguments and runs the message loop.
//
// Life of a window object (ownership stays with whoever made the object):
//   auto w = std::make_unique<TDerived>(...);
//   w->Create();      // two-phase: BeforeCreate ... AfterCreate run here
//   w->Show(); w->Run();
//   w->Stop(); w->Destroy();   // BeforeDestroy, context and window released
//   w.reset();                 // the object itself
// A constructor cannot reach overrides of the class being built, so Create is
// a separate call (a most-derived constructor may make it from its own body).
// Destroy is idempotent. ~TWin calls it as a safety net, but by then a derived
// class's BeforeDestroy no longer runs: a class whose BeforeDestroy matters
// calls Destroy() from its own destructor (or its owner calls it).
//
// A window destroyed from outside (a close request that the default window
// procedure turns into DestroyWindow) meets WM_DESTROY while not stopped: the
// framework then runs BeforeDestroy at once (the only time it runs), releases
// the context, drops the handle and sets Stopped, so the window's Run returns
// normally after the message in hand. The owner's later Destroy does nothing
// more, and the program goes on to end with exit code 0. No quit message is
// posted: Run ends on Stopped, and a quit message left in the queue would end
// an unrelated loop later.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/api.h"

class TWin;

// The link between a window handle and its object, stored as the handle's
// user data (GWL_USERDATA) and owned by the object.
struct TControl {
  std::uint8_t Kind = 1;  // 1 while active; 0 once the window met WM_DESTROY while running
  TWin* Window = nullptr;
};

// The record a message handler receives: number, parameters and a result that
// nothing reads (the default window procedure's result is what counts).
struct TMessage {
  std::uint32_t Msg = 0;
  plat::WPARAM WParam = 0;
  plat::LPARAM LParam = 0;
  plat::LRESULT Result = 0;
};

// Process-wide values of the framework.
extern plat::FontDescription DefaultFontDescription;  // Arial, height -13, weight 400, charset 1
// The font made from DefaultFontDescription; created on first use (the first
// Create at the latest) and never deleted. Null if no font could be made.
plat::HFONT DefaultFont();
// The class icon; empty until the program's start-up loads "MAINICON".
extern plat::HICON MainIcon;
inline constexpr const char* FrameworkClassName = "WCQuillet";
inline constexpr const char* FrameworkWindowName = "QuilletWin";

class TWin {
 public:
  bool Stopped = false;                // set by Stop, cleared by Run; while set the window is inert
  plat::HWND Handle = nullptr;         // the window; cleared at the start of destruction
  plat::WNDPROC WindowProc = nullptr;  // FrameworkWindowProc, set in Create
  plat::HDC DC = nullptr;              // the window's own context, DefaultFont selected

  TWin() = default;
  TWin(const TWin&) = delete;
  TWin& operator=(const TWin&) = delete;
  virtual ~TWin();

  // Virtual operations, in slot order.
  virtual void Create();                                                    // 0
  virtual void HandleMessage(const plat::Message& msg, bool& CallDefault);  // 1
  virtual void BeforeCreate() {}                                            // 2
  virtual void AfterCreate() {}                                             // 3
  virtual void BeforeDestroy() {}                                           // 4
  virtual void Paint() {}                                                   // 5
  virtual void MouseMove(int x, int y) { (void)x, (void)y; }                // 6
  // button: 0 left, 1 right. x, y: unsigned 16-bit window coordinates.
  virtual void MouseButton(bool pressed, std::int32_t button, int x, int y) {  // 7
    (void)pressed, (void)button, (void)x, (void)y;
  }
  virtual void KeyEvent(bool pressed, plat::WPARAM key) { (void)pressed, (void)key; }  // 8
  virtual void CharEvent(std::uint8_t ch) { (void)ch; }                                // 9
  virtual void TimerEvent(plat::WPARAM id) { (void)id; }                               // 10
  virtual void UserEvent(std::uint16_t a, std::uint16_t b) { (void)a, (void)b; }       // 11

  // Message handlers by number. A derived class adds or replaces handlers by
  // overriding this: handle its own numbers and pass the rest on to its
  // base's Dispatch. Returns whether a handler took the number.
  virtual bool Dispatch(TMessage& m);

  // Destruction: BeforeDestroy, then the context and the window are released
  // and the link dropped. Runs once; later calls do nothing. Stops the window
  // first, so the messages DestroyWindow sends run no handler.
  void Destroy();

  void Run();
  void Stop() { Stopped = true; }
  void ProcessNextMessage();
  void PumpWindowMessage();

  void MoveTo(int x, int y);
  int Width();
  int Height();
  int Left();
  int Top();
  void SetSize(int width, int height);
  void Show();
  void SetStyle(std::uint32_t style);
  void SetExStyle(std::uint32_t exStyle);
  void SetCaption(const std::string& text);
  // Shows the window as the program's small boxes show: a tool window (no
  // caption, border or taskbar button) of this caption and size, centred
  // across the screen with its top 60 pixels above the screen's middle.
  void ShowAsToolWindow(const std::string& caption, int width, int height);

  // Registers the framework class under the name with WindowProc and MainIcon;
  // a repeat fails harmlessly.
  void RegisterWindowClass(const char* name);
  static plat::LRESULT FrameworkWindowProc(plat::HWND handle, std::uint32_t message,
                                           plat::WPARAM wParam, plat::LPARAM lParam);

 protected:
  // TWin's own handlers, for derived classes that chain to them.
  void WMPaint(TMessage& m);
  void WMMouseMove(TMessage& m);
  void WMButton(TMessage& m, bool pressed, std::int32_t button);
  void WMKey(TMessage& m, bool pressed);
  void WMChar(TMessage& m);
  void WMTimer(TMessage& m);
  void WMUser(TMessage& m);

 private:
  void DestroyedFromOutside();
  std::unique_ptr<TControl> Link;
  plat::HWND OwnHandle = nullptr;  // the handle as created, kept for PumpWindowMessage's filter
  bool BeforeDestroyDone = false;
  bool Destroyed = false;
};
