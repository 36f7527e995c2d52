// The book header's layout, the one table by which base/book_header.cpp
// encodes the fields for the writer and decodes them for the reader: the
// byte offset of every field, little-endian and packed, in a record of
// HeaderAt::Size bytes. Counted texts are
// one length byte n and n characters in a slot of TextSlot bytes; raw slots
// are RawSlot bytes as stored. The Unused fields are written (zero unless a
// fixture says otherwise) and never read.
#pragma once

namespace HeaderAt {
inline constexpr int Size = 1603;
inline constexpr int TextSlot = 256;
inline constexpr int RawSlot = 256;

inline constexpr int Title = 0x000;       // counted text
inline constexpr int Author = 0x100;      // counted text
inline constexpr int Publisher = 0x200;   // counted text
inline constexpr int Edition = 0x300;     // counted text
inline constexpr int Unused400 = 0x400;   // u32
inline constexpr int BookWidth = 0x404;   // i32, the spread (window) width
inline constexpr int BookHeight = 0x408;  // i32, the window and page height
inline constexpr int LeftMargin = 0x40C;
inline constexpr int TopMargin = 0x410;
inline constexpr int RightMargin = 0x414;
inline constexpr int BottomMargin = 0x418;
inline constexpr int Unused41C = 0x41C;              // u32
inline constexpr int BackgroundImage = 0x420;        // i32 image number, -1 plain white
inline constexpr int FirstDigitImage = 0x424;        // i32 image of digit 0
inline constexpr int Unused428 = 0x428;              // u32
inline constexpr int Unused42C = 0x42C;              // u32
inline constexpr int ImageTransparency = 0x430;      // u8
inline constexpr int ImageTransparentColor = 0x431;  // 3 bytes: blue, green, red
inline constexpr int Unused434 = 0x434;              // u8
inline constexpr int Unused435 = 0x435;              // raw slot
inline constexpr int Unused535 = 0x535;              // raw slot
inline constexpr int ShowPrint = 0x635;              // u8
inline constexpr int FirstPairPage = 0x636;          // i32
inline constexpr int ShowSpine = 0x63A;              // u8
inline constexpr int SpineColor = 0x63B;             // u32 pixel word 0x00RRGGBB
inline constexpr int HideAbout = 0x63F;              // i32
}  // namespace HeaderAt
