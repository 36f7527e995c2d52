// The book header's fields: one list for the reader, which decodes them
// (TBookHeader, book/book_model.h), and the writer, which encodes them
// (BookHeaderSpec, tools/bookwriter/bookwriter.h), at the offsets of
// base/header_layout.h. Counted texts are one length byte and the
// characters in a TextSlot-byte slot (a text longer than 255 bytes is cut to
// 255); raw slots are RawSlot bytes as stored. The rest of a slot is zero.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/header_layout.h"

struct TBookHeaderFields {
  std::string Title, Author, Publisher, Edition;  // counted texts
  std::uint32_t Unused400 = 0;
  std::int32_t BookWidth = 0;   // the spread (window) width
  std::int32_t BookHeight = 0;  // the window and page height
  std::int32_t LeftMargin = 0;
  std::int32_t TopMargin = 0;
  std::int32_t RightMargin = 0;
  std::int32_t BottomMargin = 0;
  std::uint32_t Unused41C = 0;
  std::int32_t BackgroundImage = -1;  // image number; -1: plain white
  std::int32_t FirstDigitImage = 0;   // digit d is image FirstDigitImage + d (low 16 bits)
  std::uint32_t Unused428 = 0;
  std::uint32_t Unused42C = 0;
  std::uint8_t ImageTransparency = 0;
  std::array<std::uint8_t, 3> ImageTransparentColor{0, 0, 0};  // stored order: blue, green, red
  std::uint8_t Unused434 = 0;
  std::string Unused435, Unused535;  // raw slots (shorter ones are padded with zeros)
  std::uint8_t ShowPrint = 0;
  std::int32_t FirstPairPage = 0;
  std::uint8_t ShowSpine = 0;
  std::uint32_t SpineColor = 0;  // pixel word 0x00RRGGBB
  std::int32_t HideAbout = 0;
};

// The header record of these fields: exactly HeaderAt::Size bytes.
std::vector<std::uint8_t> EncodeHeader(const TBookHeaderFields& fields);
// Every field from a header record of HeaderAt::Size bytes at raw (raw slots
// come back RawSlot bytes long).
void DecodeHeader(const std::uint8_t* raw, TBookHeaderFields& fields);
