// Decoding of the interface pictures compiled into the program
// (assets/pictures.h; the streams are generated at build time).
#include "book/interface_pictures.h"

#include <new>
#include <string>
#include <vector>

#include "assets/pictures.h"
#include "base/book_error.h"
#include "base/chunks.h"
#include "gfx/text_surface.h"
#include "gfx/image_surface.h"

// These pointers own nothing: they refer to pictures held by Store() and are null until
// DecodeInterfacePictures sets them.
TXif* PrevCornerPicture = nullptr;
TXif* NextCornerPicture = nullptr;
TXif* ClosePicture = nullptr;
TXif* MinimizePicture = nullptr;
TXif* AboutPicture = nullptr;
TXif* PrintPicture = nullptr;
TXif* ArrowsPicture = nullptr;
TXif* BackPicture = nullptr;
// Starts with the same pixels as MessageBackground, which is a separate copy, so drawing on this
// surface leaves that one intact.
TSurface* MessageSurface = nullptr;
TXif* MessageBackground = nullptr;

namespace {

// The decoded pictures live until the process ends and are deliberately
// never destroyed: the message surface holds platform objects, and tearing
// them down during exit, after the platform's own tables may be gone, would
// be unsafe. Held in storage that no destructor runs for.
struct Pictures {
  // Indexed by picture id, 0 to 7, in the order of the targets table in DecodeInterfacePictures.
  std::unique_ptr<TXif> Views[8];
  std::unique_ptr<TSurface> Message;
  std::unique_ptr<TXif> MessagePristine;
};

// Placement new builds the object once, on the first call. The statics are a byte array and a
// plain pointer, so nothing is registered to run at exit.
Pictures& Store() {
  alignas(Pictures) static unsigned char storage[sizeof(Pictures)];
  static Pictures* pictures = new (storage) Pictures();
  return *pictures;
}

// The exact size check is what lets DecodeAlpha step through the bytes without testing for their
// end.
std::vector<std::uint8_t> Unpack(TPictureId id, std::size_t expected) {
  const TStoredStream s = StoredStream(id);
  std::vector<std::uint8_t> raw = DecompressBuffer(s.Data, s.Length, 0);
  if (raw.size() != expected)
    throw BookError(std::string("interface picture ") + PictureFormats[id].Name + ": " +
                    std::to_string(raw.size()) + " bytes instead of " + std::to_string(expected));
  return raw;
}

// Icon and pointer: straight-alpha words 0xAARRGGBB, decoded on first use.
struct AlphaPicture {
  std::vector<std::uint32_t> Pixels;
  int Width = 0, Height = 0;
};

AlphaPicture DecodeAlpha(TPictureId id) {
  const TPictureFormat& f = PictureFormats[id];
  AlphaPicture out;
  out.Width = f.Width;
  out.Height = f.Height;
  const std::vector<std::uint8_t> raw =
      Unpack(id, static_cast<std::size_t>(f.Width) * f.Height * 4);
  out.Pixels.resize(static_cast<std::size_t>(f.Width) * f.Height);
  const std::uint8_t* p = raw.data();
  for (std::uint32_t& word : out.Pixels) {
    word = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    p += 4;
  }
  return out;
}

}  // namespace

void DecodeStoredPicture(TXif& target, const std::uint8_t* stream, std::size_t length,
                         TPixelOrder order) {
  const std::size_t expected = static_cast<std::size_t>(target.Width) * target.Height * 3;
  const std::vector<std::uint8_t> raw = DecompressBuffer(stream, length, 0);
  if (raw.size() != expected)
    throw BookError("stored picture: " + std::to_string(raw.size()) + " bytes instead of " +
                    std::to_string(expected));
  // First and last stored byte of a pixel: blue and red, or red and blue.
  const int first = order == TPixelOrder::BlueGreenRed ? 0 : 16;
  const int last = 16 - first;
  const std::uint8_t* p = raw.data();
  for (int y = 0; y < target.Height; ++y) {
    for (int x = 0; x < target.Width; ++x, p += 3) {
      target.PutPixel(
          x, y,
          std::uint32_t{p[0]} << first | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << last);
    }
  }
}

// Later calls return at once. Message is stored last and so marks completion: if a stream throws
// midway, the next call decodes everything again from the first picture.
void DecodeInterfacePictures() {
  Pictures& store = Store();
  if (store.Message) return;
  // The order must follow the ids 0 to 7, because the loop index is used both as the picture id
  // and as the place in this table.
  TXif** const targets[8] = {&PrevCornerPicture, &NextCornerPicture, &ClosePicture,
                             &MinimizePicture,   &AboutPicture,      &PrintPicture,
                             &ArrowsPicture,     &BackPicture};
  for (int i = 0; i < 8; ++i) {
    const TPictureFormat& f = PictureFormats[i];
    auto view = std::make_unique<TXif>(f.Width, f.Height, false);
    const TStoredStream s = StoredStream(static_cast<TPictureId>(i));
    DecodeStoredPicture(*view, s.Data, s.Length, TPixelOrder::BlueGreenRed);
    store.Views[i] = std::move(view);
    *targets[i] = store.Views[i].get();
  }
  const TPictureFormat& m = PictureFormats[PicMessage];
  auto surface = std::make_unique<TSurface>(m.Width, m.Height);
  const TStoredStream s = StoredStream(PicMessage);
  // Stored red first, unlike the eight pictures above.
  DecodeStoredPicture(*surface->View, s.Data, s.Length, TPixelOrder::RedGreenBlue);
  store.MessagePristine = std::make_unique<TXif>(m.Width, m.Height, false);
  // Copied before the surface is published, so nothing can have drawn on it yet.
  surface->View->CopyTo(*store.MessagePristine, 0, 0);
  store.Message = std::move(surface);
  MessageSurface = store.Message.get();
  MessageBackground = store.MessagePristine.get();
}

// Decoded on the first call and kept, so the caller must not free the pixels. If decoding throws,
// the static stays unset and the next call tries again.
const std::uint32_t* MainIconPixels(int& width, int& height) {
  static const AlphaPicture icon = DecodeAlpha(PicMainIcon);
  width = icon.Width;
  height = icon.Height;
  return icon.Pixels.data();
}

// The first call decodes all four sizes, whichever index is asked for. An index outside 0 to 3
// gives null and leaves width and height unchanged.
const std::uint32_t* MainIconPixelsAt(int index, int& width, int& height) {
  static const TPictureId ids[] = {PicMainIcon16, PicMainIcon48, PicMainIcon64, PicMainIcon128};
  static const std::vector<AlphaPicture> icons = [] {
    std::vector<AlphaPicture> all;
    for (TPictureId id : ids) all.push_back(DecodeAlpha(id));
    return all;
  }();
  if (index < 0 || index >= static_cast<int>(icons.size())) return nullptr;
  width = icons[static_cast<std::size_t>(index)].Width;
  height = icons[static_cast<std::size_t>(index)].Height;
  return icons[static_cast<std::size_t>(index)].Pixels.data();
}

// The hot spot comes from the format table, as the stream holds nothing but pixels.
const std::uint32_t* HandCursorPixels(int& width, int& height, int& hotX, int& hotY) {
  static const AlphaPicture hand = DecodeAlpha(PicHandCursor);
  width = hand.Width;
  height = hand.Height;
  hotX = PictureFormats[PicHandCursor].HotX;
  hotY = PictureFormats[PicHandCursor].HotY;
  return hand.Pixels.data();
}
