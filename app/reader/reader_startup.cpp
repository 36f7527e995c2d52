// The reader window's start-up, the images it keeps for the current width,
// the switch between single pages and spreads, and shutdown.
#include <exception>
#include <new>

#include "app/reader/reader.h"
#include "base/book_error.h"
#include "app/settings/settings_keys.h"
#include "base/text.h"
#include "book/desktop_id.h"
#include "book/loader.h"
#include "book/interface_pictures.h"
#include "dialogs/message_window.h"
#include "gfx/book_images.h"

using namespace plat;

TQuillet::TQuillet(std::unique_ptr<TBook> book) : Book(std::move(book)) {}

// BeforeDestroy stores the page; it must run while this class still exists.
TQuillet::~TQuillet() { Destroy(); }

void TQuillet::AfterCreate() {
  DecodeInterfacePictures();  // idempotent; the program entry has done it already
  Pointer.RepeatTicks = 1000;
  Pointer.ButtonDown = false;
  Fade.Step = FadeIdle;
  SetTimer(Handle, ReaderTimerId, ReaderTimerMs, nullptr);
  Pointer.Dragging = false;
  SetWindowDragTest(Handle, &TQuillet::DragSpot, this);
  SetStyle(WS_SYSMENU);  // no caption, border or sizing; keeps the taskbar button
  SetParent(Handle, nullptr);
  OpenBook();
  if (!BookUsable()) {
    // Nothing more is built: the program shows why and ends.
    if (Unusable.empty()) Unusable = "the book has no pages";
    return;
  }
  Book->OnPageChange = [this] {
    PageChanged();
    PageStoreDue();
    if (Handle) PostMessageA(Handle, WM_USER + 1, ReadAheadEvent, 0);
  };
  Book->OnPastEnd = [this] { ShowTheEnd(); };
  PageAreaWidth = Header().BookWidth;
  try {
    CreateSurfaces();
    FitAndCentre();
    BuildChrome();
    BuildSlider();
    BuildBackground();
    CreateLinkMap();
    FitWidthToPage();
    RenderPage();
  } catch (const std::bad_alloc&) {
    Unusable = NotEnoughMemoryTo("show its pages");
    return;
  }
  FirstLaunchGreeting();
  SpaceBar.LastTick = 0;
  SpaceBar.Used = false;
  History.clear();
}

void TQuillet::BeforeDestroy() {
  SetWindowDragTest(Handle, nullptr, nullptr);  // the test asks this object
  KillTimer(Handle, StorePageTimerId);
  StorePage();
}

void TQuillet::OpenBook() {
  Info.Window.reset();
  if (!Book) {
    Book = std::make_unique<TBook>();
    try {
      // The windows carry the book's class from the first (the information
      // window) on, the one its desktop entry names (quillet-bind --desktop).
      LoadBook(*Book, [this] {
        SetApplicationClass(DesktopId(Book->Header.Title));
        ShowBookInfo();
      });
    } catch (const std::exception& e) {
      Unusable = e.what();
    }
    if (BookUsable()) {
      // The notifications are not attached yet: this only sets the page. An
      // index past the end leaves page 0, a negative one gives page 0.
      const std::string stored = ReadSetting(BooksKey(*Book), "LastViewedPage");
      if (!stored.empty()) Book->SetPage(TextToInt(stored));
      if (!stored.empty() && IntToText(Book->CurrentIndex()) == stored)
        StoredPage = Book->CurrentIndex();
    }
  }
  SetCaption(Book->Header.Title + " - quillet");
  if (Info.Window) {
    // Keep the information window up for at least InfoMinimumMs after it
    // appeared, serving only its messages; a failed load does not wait.
    // The difference is taken unsigned so that a wrapping tick count does
    // not end the wait early or stretch it.
    if (BookUsable())
      while (GetTickCount() - Info.ShownAt < InfoMinimumMs) Info.Window->PumpWindowMessage();
    Info.Window->Stop();
    Info.Window->Destroy();
    Info.Window.reset();
  }
}

void TQuillet::CreateSurfaces() {
  const TBookHeader& h = Header();
  Surface = std::make_unique<TSurface>(PageAreaWidth, h.BookHeight);
  Surface->Transparency = h.ImageTransparency;
  Surface->View->Clear(0xFFFFFF);  // what the window shows until the first page is drawn
  SetBkMode(Surface->DC(), TRANSPARENT);
  Repaint.Reset(PageAreaWidth, h.BookHeight);
  // The key's low three bytes are the stored bytes in their order (blue,
  // green, red), the top byte stays as it was.
  Surface->TransparentColor = (Surface->TransparentColor & 0xFF000000u) |
                              std::uint32_t{h.ImageTransparentColor[0]} |
                              (std::uint32_t{h.ImageTransparentColor[1]} << 8) |
                              (std::uint32_t{h.ImageTransparentColor[2]} << 16);
}

// Centred on the primary display, which on a desktop of several displays
// need not start at (0, 0).
void TQuillet::FitAndCentre() {
  PlanLargestWindow(Header().BookWidth, Header().BookHeight);  // the spread, the widest it gets
  const int screenWidth = GetDeviceCaps(DC, HORZRES);
  const int screenHeight = GetDeviceCaps(DC, VERTRES);
  Rect display{0, 0, screenWidth, screenHeight};
  GetPrimaryDisplayRect(&display);
  SetSize(PageAreaWidth, Header().BookHeight);
  MoveTo(display.left + screenWidth / 2 - Width() / 2,
         display.top + screenHeight / 2 - Height() / 2);
}

namespace {

// The picture of a background image number, or null when the number names
// no usable picture (then the background is plain white, as for -1).
const TXif* BackgroundPicture(const TBookImages& images, std::int32_t number) {
  if (number < 0 || static_cast<std::size_t>(number) >= images.size()) return nullptr;
  const TImageItem* item = images[static_cast<std::size_t>(number)].get();
  if (!item || !item->Image || item->Width() <= 0 || item->Height() <= 0) return nullptr;
  return item->Image.get();
}

}  // namespace

void TQuillet::BuildBackground() {
  Repaint.SurfaceFresh =
      true;  // the page surface no longer equals this background outside PageDrawn
  BackgroundFrame = -1;
  const TBookHeader& h = Header();
  Background = std::make_unique<TXif>(PageAreaWidth, h.BookHeight, false);
  const TXif* picture = BackgroundPicture(Book->Tables.Images, h.BackgroundImage);
  if (!picture) {
    Background->Clear(0xFFFFFF);
  } else {
    const int iw = picture->Width, ih = picture->Height;
    for (int y = 0; y < Background->Height; y += ih)
      for (int x = 0; x < Background->Width; x += iw) picture->CopyTo(*Background, x, y);
  }
  // A spread's right half is its left half mirrored, like an open book.
  if (Book->IsTwoPage() && PageAreaWidth == h.BookWidth) {
    const int half = h.BookWidth / 2;
    TXif left(half, h.BookHeight, false);
    left.CopyFrom(*Background, 0, 0);
    left.Mirror();
    left.CopyTo(*Background, half, 0);
  }
}

void TQuillet::CreateLinkMap() {
  LinkMap = std::make_unique<T2D>(PageAreaWidth, Header().BookHeight);
  Surface->LinkMap = LinkMap.get();
  HandCursor = LoadCursorA(ModuleInstance(), "HANDPOINT");
}

void TQuillet::FitWidthToPage() {
  if (!Book->IsTwoPage()) return;
  const int target = Book->IsPastFirst() ? Header().BookWidth : Header().BookWidth / 2;
  if (Width() == target) return;
  PageAreaWidth = target;
  Fade.Level = 0;
  if (Pointer.SliderDragging) {
    // The slider the drag held is rebuilt for the new width: the drag ends,
    // and the mouse it held is given back (unless a window drag holds it).
    Pointer.SliderDragging = false;
    if (!Pointer.Dragging && GetCapture() == Handle) ReleaseCapture();
  }
  SetSize(target, Height());  // the left edge stays; the window is not centred again
  CreateSurfaces();
  BuildChrome();
  BuildSlider();
  BuildBackground();
  CreateLinkMap();
}

void TQuillet::UserEvent(std::uint16_t a, std::uint16_t) {
  if (a == ReadAheadEvent && Book) Book->ReadAhead();
}

void TQuillet::FirstLaunchGreeting() {
  if (ReadSetting("Setup", "FirstLaunch") == "True") return;
  WriteSetting("Setup", "FirstLaunch", "True");  // before showing: once, even if killed
  RunMessage(GreetingText, GreetingCaption, {"Continue"});
}
