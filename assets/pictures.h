// The stored form of the reader's own pictures, shared by the artwork
// generator (assets/artwork, run at build time) and the program. The
// generator draws each picture at the size below and stores it as one bzip2
// stream of raw pixels, top row first, in the byte layout below; the
// generated source (generated/interface_pictures.cpp) defines the table.
#pragma once

#include <cstddef>
#include <cstdint>

enum TPictureId : int {
  PicPrevCorner = 0,
  PicNextCorner,
  PicClose,
  PicMinimize,
  PicAbout,
  PicPrint,
  PicArrows,
  PicBack,
  PicMessage,
  PicMainIcon,
  PicHandCursor,
  // The main icon at the window icon's other sizes (desktops pick the one
  // that fits their dock or switcher).
  PicMainIcon16,
  PicMainIcon48,
  PicMainIcon64,
  PicMainIcon128,
  PictureCount
};

// Bytes per pixel and their order in a stored stream.
enum class TStoredLayout : std::uint8_t { BlueGreenRed, RedGreenBlue, RedGreenBlueAlpha };

struct TPictureFormat {
  const char* Name;
  std::int32_t Width, Height;
  TStoredLayout Layout;
  std::int32_t HotX, HotY;  // pointer hot spot; 0 for the others
};

inline constexpr TPictureFormat PictureFormats[PictureCount] = {
    {"PrevCorner", 47, 47, TStoredLayout::BlueGreenRed, 0, 0},
    {"NextCorner", 47, 47, TStoredLayout::BlueGreenRed, 0, 0},
    {"Close", 54, 54, TStoredLayout::BlueGreenRed, 0, 0},
    {"Minimize", 54, 54, TStoredLayout::BlueGreenRed, 0, 0},
    {"About", 104, 53, TStoredLayout::BlueGreenRed, 0, 0},
    {"Print", 23, 23, TStoredLayout::BlueGreenRed, 0, 0},
    {"Arrows", 23, 23, TStoredLayout::BlueGreenRed, 0, 0},
    {"Back", 23, 23, TStoredLayout::BlueGreenRed, 0, 0},
    {"Message", 390, 158, TStoredLayout::RedGreenBlue, 0, 0},
    {"MainIcon", 32, 32, TStoredLayout::RedGreenBlueAlpha, 0, 0},
    {"HandCursor", 32, 32, TStoredLayout::RedGreenBlueAlpha, 11, 1},
    {"MainIcon16", 16, 16, TStoredLayout::RedGreenBlueAlpha, 0, 0},
    {"MainIcon48", 48, 48, TStoredLayout::RedGreenBlueAlpha, 0, 0},
    {"MainIcon64", 64, 64, TStoredLayout::RedGreenBlueAlpha, 0, 0},
    {"MainIcon128", 128, 128, TStoredLayout::RedGreenBlueAlpha, 0, 0},
};

inline constexpr std::size_t BytesPerPixel(TStoredLayout layout) {
  return layout == TStoredLayout::RedGreenBlueAlpha ? 4 : 3;
}

struct TStoredStream {
  const std::uint8_t* Data;
  std::size_t Length;
};

// The compressed stream of a picture (defined in the generated source).
TStoredStream StoredStream(TPictureId id);

// Colours the artwork is drawn in that the program relies on: the message
// background's grey block (read back at (12, 12) as the button face) and the
// ink of the logotype.
inline constexpr std::uint32_t MessageBlockGrey = 0xD4D4D4;
inline constexpr std::uint32_t LogoInk = 0x1F3A64;
