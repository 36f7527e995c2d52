// Memory contexts, bitmap sections, fonts and the selection rules between them.
#include "platform/common/gdi_objects.h"

#include <cstdlib>
#include <new>
#include <unordered_map>

#include "platform/fonts.h"

namespace plat::detail {

namespace {

// Sections are bounded well above any page the program composes (a spread
// printed at 1200 dots per inch is under 200 MB) so that a wild size fails
// cleanly instead of exhausting memory.
constexpr std::int64_t MaxSide = 1 << 16;
constexpr std::int64_t MaxSectionBytes = std::int64_t{1} << 30;
// Sections of at least this many bytes are refused (0: none), as if memory
// had run out; set by tests through RefuseSectionsFrom.
std::int64_t RefusedFrom = 0;

class Registry {
 public:
  // Null once the process has torn the table down at exit: other static
  // objects (windows) may still release their contexts after that.
  static Registry* Get() {
    static Registry registry;
    return alive_ ? &registry : nullptr;
  }

  std::unordered_map<const DcRec*, std::unique_ptr<DcRec>> contexts;
  std::unordered_map<const ObjRec*, std::unique_ptr<ObjRec>> objects;
  BitmapObj* stockBitmap = nullptr;  // what a fresh memory context holds: 1 × 1
  FontObj* stockFont = nullptr;      // what a fresh context draws text with

  template <class T>
  T* Add(std::unique_ptr<T> obj) {
    T* raw = obj.get();
    objects.emplace(raw, std::move(obj));
    return raw;
  }

 private:
  Registry() {
    auto bitmap = std::make_unique<BitmapObj>();
    bitmap->stock = true;
    bitmap->width = bitmap->height = 1;
    bitmap->memory = std::make_unique<std::uint8_t[]>(4);
    stockBitmap = Add(std::move(bitmap));
    auto font = std::make_unique<FontObj>();
    font->stock = true;
    font->description.weight = 400;
    font->description.height = 16;  // a 16-pixel cell in the default sans face
    font->description.charSet = 1;
    stockFont = Add(std::move(font));
    alive_ = true;
  }
  ~Registry() { alive_ = false; }

  static inline bool alive_ = false;
};

template <class T>
T* LiveObject(HGDIOBJ obj, ObjRec::Kind kind) {
  Registry* r = Registry::Get();
  if (!r || !obj || !r->objects.count(obj) || obj->kind != kind) return nullptr;
  return static_cast<T*>(obj);
}

}  // namespace

PixelSpan BitmapObj::Pixels() const {
  PixelSpan span;
  if (!memory) return span;
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * 4;
  span.width = width;
  span.height = height;
  span.pitch = bottomUp ? -stride : stride;
  span.top = memory.get() + (bottomUp ? stride * (height - 1) : 0);
  return span;
}

SizedFace* FontObj::Face() {
  if (!resolved_) {
    face_ = FaceFor(description);
    resolved_ = true;
  }
  return face_;
}

DcRec* LiveDC(HDC dc) {
  Registry* r = Registry::Get();
  return r && dc && r->contexts.count(dc) ? dc : nullptr;
}
BitmapObj* LiveBitmap(HGDIOBJ obj) { return LiveObject<BitmapObj>(obj, ObjRec::Kind::Bitmap); }
FontObj* LiveFont(HGDIOBJ obj) { return LiveObject<FontObj>(obj, ObjRec::Kind::Font); }

HDC AdoptContext(std::unique_ptr<DcRec> dc) {
  Registry* r = Registry::Get();
  if (!r || !dc) return nullptr;
  if (dc->kind == DcRec::Kind::Memory) dc->bitmap = r->stockBitmap;
  dc->font = r->stockFont;
  r->stockFont->selections++;
  DcRec* raw = dc.get();
  r->contexts.emplace(raw, std::move(dc));
  return raw;
}

void DestroyContext(DcRec* dc) {
  Registry* r = Registry::Get();
  if (!r || !LiveDC(dc)) return;
  if (dc->bitmap && !dc->bitmap->stock) dc->bitmap->selectedIn = nullptr;
  if (dc->font) dc->font->selections--;
  r->contexts.erase(dc);
}

PixelSpan DrawingPixels(const DcRec& dc) {
  switch (dc.kind) {
    case DcRec::Kind::Memory: return dc.bitmap ? dc.bitmap->Pixels() : PixelSpan{};
    case DcRec::Kind::Window: {
      const WindowPixels store = WindowBackingStore(dc.window);
      if (!store.pixels) return {};
      return {reinterpret_cast<std::uint8_t*>(store.pixels),
              static_cast<std::ptrdiff_t>(store.width) * 4, store.width, store.height};
    }
    case DcRec::Kind::Printer: break;
  }
  return {};
}

void PixelsDrawn(const DcRec& dc, const Rect& changed) {
  if (changed.right <= changed.left || changed.bottom <= changed.top) return;
  if (dc.drawnRects) dc.drawnRects->push_back(changed);
  if (dc.kind == DcRec::Kind::Window) WindowPixelsChanged(dc.window, changed);
}

}  // namespace plat::detail

namespace plat {

using namespace detail;

void detail::RefuseSectionsFrom(std::int64_t bytes) { RefusedFrom = bytes; }

HDC CreateCompatibleDC(HDC dc) {
  // Any context, or none, yields a memory context: there is one pixel format.
  if (dc && !LiveDC(dc)) return nullptr;
  return AdoptContext(std::make_unique<DcRec>(DcRec::Kind::Memory));
}

HBITMAP CreateDIBSection(HDC, const BitmapHeader* header, std::uint32_t, void** bits, void* section,
                         std::uint32_t) {
  if (bits) *bits = nullptr;
  Registry* r = Registry::Get();
  // Only what the program makes: 32-bit, uncompressed, in memory of our own
  // (sections over a file mapping are not offered).
  if (!r || !header || section || header->size < 40 || header->planes != 1 ||
      header->bitCount != 32 || header->compression != 0)
    return nullptr;
  const std::int64_t width = header->width;
  const std::int64_t height = std::llabs(static_cast<std::int64_t>(header->height));
  if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide ||
      width * height * 4 > MaxSectionBytes)
    return nullptr;
  if (RefusedFrom > 0 && width * height * 4 >= RefusedFrom) return nullptr;

  auto bitmap = std::make_unique<BitmapObj>();
  const auto bytes = static_cast<std::size_t>(width * height * 4);
  bitmap->memory.reset(new (std::nothrow) std::uint8_t[bytes]());
  if (!bitmap->memory) return nullptr;
  bitmap->width = static_cast<int>(width);
  bitmap->height = static_cast<int>(height);
  bitmap->bottomUp = header->height > 0;
  if (bits) *bits = bitmap->memory.get();
  return r->Add(std::move(bitmap));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
  DcRec* context = LiveDC(dc);
  if (!context) return nullptr;
  if (BitmapObj* bitmap = LiveBitmap(obj)) {
    // Only memory contexts draw into bitmaps, and a bitmap serves one at a time.
    if (context->kind != DcRec::Kind::Memory) return nullptr;
    if (!bitmap->stock && bitmap->selectedIn && bitmap->selectedIn != context) return nullptr;
    BitmapObj* previous = context->bitmap;
    if (previous && !previous->stock) previous->selectedIn = nullptr;
    context->bitmap = bitmap;
    if (!bitmap->stock) bitmap->selectedIn = context;
    return previous;
  }
  if (FontObj* font = LiveFont(obj)) {
    FontObj* previous = context->font;
    if (previous) previous->selections--;
    context->font = font;
    font->selections++;
    return previous;
  }
  return nullptr;
}

bool DeleteObject(HGDIOBJ obj) {
  Registry* r = Registry::Get();
  if (!r || !obj || !r->objects.count(obj)) return false;
  if (obj->stock) return true;
  if (obj->kind == ObjRec::Kind::Bitmap && static_cast<BitmapObj*>(obj)->selectedIn) return false;
  if (obj->kind == ObjRec::Kind::Font && static_cast<FontObj*>(obj)->selections > 0) return false;
  r->objects.erase(obj);
  return true;
}

bool DeleteDC(HDC dc) {
  DcRec* context = LiveDC(dc);
  // A window's context goes back through ReleaseDC, never here.
  if (!context || context->kind == DcRec::Kind::Window) return false;
  DestroyContext(context);
  return true;
}

// Drawing is done at once, so nothing is ever queued.
bool GdiFlush() { return true; }

HFONT CreateFontIndirectA(const FontDescription* fd) {
  Registry* r = Registry::Get();
  if (!r || !fd) return nullptr;
  auto font = std::make_unique<FontObj>();
  font->description = *fd;
  font->Face();  // resolve now: the file lookup belongs to creation, not to the first measure
  return r->Add(std::move(font));
}

COLORREF SetTextColor(HDC dc, COLORREF c) {
  DcRec* context = LiveDC(dc);
  if (!context) return 0xFFFFFFFF;
  const COLORREF previous = context->textColor;
  context->textColor = c & 0x00FFFFFF;
  return previous;
}

int SetBkMode(HDC dc, int mode) {
  DcRec* context = LiveDC(dc);
  if (!context || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int previous = context->bkMode;
  context->bkMode = mode;
  return previous;
}

void TrackDrawing(HDC dc, std::vector<Rect>* rects) {
  if (DcRec* rec = LiveDC(dc)) rec->drawnRects = rects;
}

}  // namespace plat
