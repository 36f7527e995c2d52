// The reader's own interface pictures: page corners, window buttons, the
// buttons down the left edge and the message window's background. They are
// compiled into the program as bzip2 streams of raw three-byte pixels (our
// artwork, drawn by assets/artwork at build time) and decoded once at
// start-up into process-wide views that are never freed.
#pragma once

#include <cstddef>
#include <cstdint>

class TXif;
class TSurface;

// Pictures 1 to 8: plain-memory views. Null until DecodeInterfacePictures.
extern TXif* PrevCornerPicture;  // 47 x 47, folded page corner, bottom left
extern TXif* NextCornerPicture;  // 47 x 47, the same, bottom right
extern TXif* ClosePicture;       // 54 x 54, cross in a framed square
extern TXif* MinimizePicture;    // 54 x 54, bar at the bottom of a framed square
extern TXif* AboutPicture;       // 104 x 53, the logotype in a framed box
extern TXif* PrintPicture;       // 23 x 23, a printer
extern TXif* ArrowsPicture;      // 23 x 23, four arrows around a square (unused)
extern TXif* BackPicture;        // 23 x 23, an arrow pointing left
// Picture 9: the shared surface behind every message window, 390 x 158,
// its view with a drawing context.
extern TSurface* MessageSurface;
// Picture 9 as decoded, in plain memory: message windows draw their text into
// MessageSurface, so each drawing starts from this untouched copy and text
// that runs out of the message area never stays behind for later messages.
extern TXif* MessageBackground;

// Decodes the nine pictures, in order, into the variables above. Idempotent:
// a second call does nothing. Call it before any window exists.
void DecodeInterfacePictures();

// Order of the three stored bytes of a pixel.
enum class TPixelOrder { BlueGreenRed, RedGreenBlue };

// Decodes one stored picture into target (already sized): the stream must
// decompress to exactly target.Width * target.Height * 3 bytes, top row
// first; each pixel becomes the word 0x00RRGGBB via PutPixel. Throws
// BookError for a damaged stream or one of another size.
void DecodeStoredPicture(TXif& target, const std::uint8_t* stream, std::size_t length,
                         TPixelOrder order);

// The window icon ("MAINICON") and the hand pointer ("HANDPOINT") for the
// backends: width*height words 0xAARRGGBB (straight alpha), top row first.
// Decoded on first use and kept for the life of the process; safe to call
// before or after DecodeInterfacePictures. The hot spot is the pixel the
// pointer points with.
const std::uint32_t* MainIconPixels(int& width, int& height);
const std::uint32_t* HandCursorPixels(int& width, int& height, int& hotX, int& hotY);
// The main icon at its other stored sizes, in the same form: index 0, 1, ...
// gives 16, 48, 64 and 128 pixels square, then null.
const std::uint32_t* MainIconPixelsAt(int index, int& width, int& height);
