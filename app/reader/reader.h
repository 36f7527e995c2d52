// TQuillet: the reader window, the program as the user sees it. A borderless
// window exactly as large as the book's page area (one page, or a two-page
// spread), centred on the screen, with hidden controls that fade in under
// the mouse and a page slider down the right edge.
//
// The window's work is split by job:
//   reader_startup.cpp  start-up, surfaces, background, width switching, shutdown
//   reader_paint.cpp    rendering a page, page numbers, composing, painting
//   repaint.h           what painting keeps so that it touches only what changed
//   reader_input.cpp    keys, mouse, window drag, links, history
//   reader_chrome.cpp   control layout (hit map, overlay) and the page slider
//   hit_map.h           the controls' areas and pictures (THitMap)
//   reader_fade.cpp     the 50 ms timer: fade, auto-repeat, leaving the window
//   reader_info.cpp     information, About and build-date boxes
//   reader_store.cpp    keeping the page in the settings store
//   reader_run.cpp      the program: RunReader, shared by every program entry
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/reader/hit_map.h"
#include "app/reader/repaint.h"
#include "book/book_model.h"
#include "gfx/image_surface.h"
#include "gfx/link_map.h"
#include "gfx/text_surface.h"
#include "platform/api.h"
#include "winfw/window.h"

class THelpWin;
class TPageDrawer;

// Opacity in percent that the hovered control's pictures fade up to, and its
// value by control (TControlId, 0 to 5): the left buttons and the window
// buttons reach 80 %, the page corners and the slider 50 %.
extern std::int32_t RevealLevel;
extern const std::int32_t RevealLevels[6];

// TFade::Step's value while no fade runs.
inline constexpr std::int32_t FadeIdle = 0xFFFF;
// Id and period of the window's tick timer.
inline constexpr plat::WPARAM ReaderTimerId = 1;
inline constexpr std::uint32_t ReaderTimerMs = 50;
// The page is stored once it has stayed StorePageDelayMs unchanged (timer
// StorePageTimerId), so that turning through a book writes once, not at
// every step, and a reader that is killed has lost at most that moment.
inline constexpr plat::WPARAM StorePageTimerId = 2;
inline constexpr std::uint32_t StorePageDelayMs = 1500;
// UserEvent's first word for "read the next view's pages ahead", which each
// page change posts to the window.
inline constexpr std::uint16_t ReadAheadEvent = 1;
// How long the information window stays at least, and the space bar's
// minimum interval between two page turns (milliseconds).
inline constexpr std::uint32_t InfoMinimumMs = 1500;
inline constexpr std::uint32_t SpaceIntervalMs = 10000;

// The hidden controls' fade: which control the mouse is over and how far
// its pictures have faded in.
struct TFade {
  std::uint16_t HoverControl = 0;  // hit-map control under the mouse at its last move
  std::int32_t Step = FadeIdle;    // -10..120 while fading, FadeIdle when idle
  double Level = 0;                // opacity of the hovered control's pictures, percent
};

// What the mouse is doing with its buttons.
struct TPointer {
  bool Dragging = false;              // the window follows the mouse
  bool SliderDragging = false;        // the slider follows the mouse
  std::int32_t DragX = 0, DragY = 0;  // where in the window the drag began
  bool ButtonDown = false;            // a mouse button is held
  std::int32_t RepeatTicks = 0;       // ticks a button has been held over the window
};

// The information window shown while the book loads, kept at least
// InfoMinimumMs.
struct TInfoBox {
  std::unique_ptr<THelpWin> Window;
  std::uint32_t ShownAt = 0;  // tick count when Window appeared
};

// The space bar turns at most once in SpaceIntervalMs; Used tells whether it
// has turned a page yet, so that the first press always turns, whatever the
// clock says.
struct TSpaceBar {
  std::uint32_t LastTick = 0;  // tick count of the last turn by the space bar
  bool Used = false;
};

class TQuillet : public TWin {
 public:
  std::unique_ptr<TBook> Book;        // created and loaded by OpenBook, kept for the process
  std::int32_t PageAreaWidth = 0;     // BookWidth for a spread, BookWidth div 2 for a single page
  std::unique_ptr<TSurface> Surface;  // the page surface, which pages are drawn on
  std::unique_ptr<TXif> Background;   // the page background under every page
  TFade Fade;                         // the hovered control and its pictures' fade
  TPointer Pointer;                   // drags and a held button
  // The page slider's hit area; its frame's bottom row lies just below it.
  plat::Rect Slider{};
  plat::HCURSOR HandCursor = nullptr;  // shown over links
  TInfoBox Info;                       // the information window while the book loads
  std::vector<std::int32_t> History;   // pages to go back to, most recent last
  bool Recompose = false;              // the blend must be worked out afresh at the next Paint
  TRepaint Repaint;                    // what the next paint must draw again
  THitMap HitMap;                      // the controls' areas and pictures
  // Every page is drawn over the frame (and, on a spread past the cover,
  // the spine), which it used to draw first, opaque: they are part of
  // Background from the first page on, so that a page change neither draws
  // nor shows them again. -1 while Background has neither; else whether it
  // has the spine.
  std::int8_t BackgroundFrame = -1;
  std::unique_ptr<T2D> LinkMap;  // attached to Surface as its LinkMap

  TSpaceBar SpaceBar;  // the space bar's one turn in SpaceIntervalMs
  // Not part of the window as the user knows it, but of its safety: the
  // reason when the book could not be opened. Such a window shows nothing,
  // stores nothing, and the program ends with BadBookExitCode.
  std::string Unusable;
  // The page the settings store holds for this book as far as this window
  // knows (read at start, or written since); -1 when none.
  std::int32_t StoredPage = -1;

  // The book to show; none (the normal case) makes OpenBook load one.
  explicit TQuillet(std::unique_ptr<TBook> book = nullptr);
  ~TQuillet() override;

  // ---- start-up and lifecycle (reader_startup.cpp) ----
  void AfterCreate() override;    // the start-up sequence
  void BeforeDestroy() override;  // stores the current page
  void OpenBook();
  void CreateSurfaces();
  void FitAndCentre();
  void BuildBackground();
  void CreateLinkMap();
  void FitWidthToPage();
  void FirstLaunchGreeting();
  // ReadAheadEvent: the book reads the view after the current one, once the
  // page change has been drawn and before the next input is handled.
  void UserEvent(std::uint16_t a, std::uint16_t b) override;

  // ---- keeping the page (reader_store.cpp) ----
  void StorePage();     // writes the current page (a usable book only)
  void PageStoreDue();  // the page changed: stored after StorePageDelayMs
  void StorePageIfChanged();
  bool StoreTimer(plat::WPARAM id);  // the store's timer tick: true when it was
  void SessionEnding();              // WM_ENDSESSION: the process ends next

  // ---- painting (reader_paint.cpp) ----
  void Paint() override;
  void RenderPage();
  bool FrameBackground(
      bool spine);  // false: Background is not the page's size, the page draws the frame
  void DrawPageNumbers(TPageDrawer& drawer);
  void Compose();
  void BlendToWindow(const plat::Rect& part);  // the blend of part, into the window
  void EndBlend();  // the window is to show Surface again where it showed the blend
  void PageChanged();

  // ---- input (reader_input.cpp) ----
  void MouseMove(int x, int y) override;
  void MouseButton(bool pressed, std::int32_t button, int x, int y) override;
  void KeyEvent(bool pressed, plat::WPARAM key) override;
  bool Dispatch(
      TMessage& m) override;  // adds WM_SYSCOMMAND, WM_ACTIVATE, WM_CAPTURECHANGED, WM_ENDSESSION
  void FollowLink(const TViewItem& item);
  // Says that a link out of the book could not be opened, naming it.
  void ShowLinkFailure(const std::string& link);
  void GoBack();
  void Minimise();
  void ShowTheEnd();
  // Ends a window drag and a slider drag, releasing the capture they hold.
  void EndDrags();
  // A button's release ends every drag, a window drag where the pointer
  // is; whether one was going on.
  bool EndDragsAtRelease();
  // What a press or release does on each control (MouseButton's cases).
  void PressOnPage(plat::Point raw);
  void ReleaseLeftButton(int group);
  void ReleaseWindowButton(int group, bool endedDrag);
  void PressOnSlider(plat::Point p);
  // The item under a window point, or null (also outside the page surface).
  const TViewItem* LinkAt(int x, int y) const;
  // Whether a press at a window point starts a window drag: on the page,
  // neither a control nor a link (MouseButton's ctNone case). Only reads, so
  // the platform may ask it while it reads native events (DragSpot, given
  // to SetWindowDragTest: a desktop that moves windows itself asks there).
  bool DragsAt(int x, int y) const;
  static bool DragSpot(void* reader, int x, int y);

  // ---- hidden controls and the slider (reader_chrome.cpp) ----
  void BuildChrome();
  void BuildSlider();
  void DrawSlider();
  void DrawThumb(int page, std::uint32_t value);
  void SliderToPage(int x, int y);
  void SliderFollow(plat::Point raw);  // a slider drag's move, the point maybe outside the window
  int SliderBottom();
  plat::Point ClampPoint(int x, int y);

  // ---- the timer (reader_fade.cpp) ----
  void TimerEvent(plat::WPARAM id) override;
  void AutoRepeat();
  void LeaveCheck();
  plat::Point CursorInWindow();
  void RedrawIfFading();

  // ---- boxes (reader_info.cpp) ----
  std::string BookInfoText() const;
  void ShowBookInfo();
  void ShowAbout();
  void ShowBuildDate();

  // ---- printing (reader_print.cpp) ----
  void PrintPages();

  bool BookUsable() const { return Unusable.empty() && Book && Book->PageCount() > 0; }
  const TBookHeader& Header() const { return Book->Header; }
};

// Texts the reader shows.
inline constexpr const char* GreetingText =
    "Congratulations, this is your first Quillet!\r\n"
    "Move your mouse over the page to discover hidden buttons.\r\n"
    "This message will not appear again.\r\n"
    "Thank you.";
inline constexpr const char* GreetingCaption = "Congratulations!";
inline constexpr const char* UnusableBookText = "This book cannot be opened:\r\n";
// The same when memory ran out (IsMemoryVerdict): the machine's limit, not
// the book, is to blame.
inline constexpr const char* NoMemoryForBookText =
    "There is not enough memory to open this book here:\r\n";
inline constexpr const char* UnusableBookCaption = "Quillet";
// Shown, followed by the link, when no program could be started for a link
// that leaves the book (or the one started could not open it).
inline constexpr const char* LinkFailedText = "No program could be started to open this link:\r\n";
inline constexpr const char* LinkFailedCaption = "Quillet";

// The program: decodes the interface pictures, loads the icon, creates the
// reader window (start-up runs inside), shows and runs it, destroys it.
// Returns the process exit status: 0, or BadBookExitCode after showing why
// the book cannot be used, or NoDisplayExitCode at once (one line on standard
// error, nothing loaded or stored) when no window can be shown. Every program
// entry calls this; only the backend linked in differs.
inline constexpr int NoDisplayExitCode = 1;
int RunReader();

// The reader window while RunReader runs it (tools and tests look at it);
// null before and after.
TQuillet* RunningReader();
