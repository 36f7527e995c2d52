// Writes book containers byte for byte, in memory. Tests build their fixture
// books with it, and the book compiler writes its books with it.
//
// Container, in order (all integers little-endian, packed):
//   header          1603 bytes (base/header_layout.h: every field's offset)
//   images chunk    u32 n + bzip2 stream of: u32 count, count image records
//   anchors chunk   u32 n + bzip2 stream of: u32 count, then per anchor
//                   u32 k, k name bytes, i32 page
//   page index      u32 count, count x u32 offset of a page record; the last
//                   entry is the closing entry (not a page of the book)
//   page records    per index entry: 1 reserved byte (0), u32 L, L bytes
//                   holding one compressed chunk of a page payload
//   styles chunk    u32 n + bzip2 stream of: u32 count, count style records;
//                   starts right after the closing entry's page record
//   trailer         any bytes (ignored by readers)
//
// Page payload: u32 line count, then per line: i32 width, height, ascent,
// descent, left indent, right indent, u8 alignment, u32 item count, then per
// item u16 code, u16 style.
// Image record: i32 ascent, u8 overhang, u32 packed length, i32 width,
// i32 height, packed bytes (bzip2 of width*height pixel words, rows bottom-up).
// Style record: u32 N, N name bytes, u8 flags, i32 size, u32 colour
// (COLORREF), i32 name sum, u8 kind, u32 L, L link bytes.
//
// Streams are bzip2 with block size 9 unless StreamOptions say otherwise.
// Records are compressed on the machine's cores; the bytes never depend on
// how many there are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "base/book_header.h"

// The header's fields (base/book_header.h), with a fixture book's values
// unless a test or the compiler sets others.
struct BookHeaderSpec : TBookHeaderFields {
  BookHeaderSpec() {
    Title = "Fixture Book";
    Author = "A. Writer";
    Publisher = "Test Press";
    Edition = "1";
    BookWidth = 680;
    BookHeight = 450;
    LeftMargin = 25;
    TopMargin = 25;
    RightMargin = 365;
    BottomMargin = 35;
    ShowPrint = 1;
    FirstPairPage = 1;
  }
};

// One picture. Pixels are 0x00RRGGBB words, TOP row first (the writer stores
// them bottom-up as the container wants). When Pixels does not hold exactly
// Width*Height words it is written as given, unflipped (for odd fixtures).
struct ImageSpec {
  int32_t Ascent = 0;
  uint8_t Overhang = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;
  // The record EncodeImageRecord makes of these pixels, made beforehand
  // (the compiler compresses pictures while it is still setting the book),
  // with the stream options below; the writer uses it only when its own
  // options are the same, and encodes the pixels otherwise.
  std::shared_future<std::vector<uint8_t>> Encoded;
  int EncodedLevel = 0;
  bool EncodedSplit = false;

  // A width x height picture of one colour; ascent defaults to the height.
  static ImageSpec Solid(int32_t width, int32_t height, uint32_t color, int32_t ascent = -1,
                         uint8_t overhang = 0);
};

struct AnchorSpec {
  std::string Name;
  int32_t Page = 0;
};

struct ItemSpec {
  uint16_t Code = 0;
  uint16_t Style = 0;
};

struct LineSpec {
  int32_t Width = 0;
  int32_t Height = 16;
  int32_t Ascent = 16;
  int32_t Descent = 0;
  int32_t LeftIndent = 0;
  int32_t RightIndent = 0;
  uint8_t Align = 0;
  std::vector<ItemSpec> Items;
};

struct PageSpec {
  std::vector<LineSpec> Lines;
  // When set, these bytes are the page payload instead of Lines (for pages
  // that are deliberately odd: truncated, trailing bytes, ...).
  std::optional<std::vector<uint8_t>> RawPayload;
};

struct StyleSpec {
  std::string FontName;
  uint8_t Flags = 0;
  int32_t Size = 0;
  uint32_t Color = 0;   // COLORREF 0x00BBGGRR
  int32_t NameSum = 0;  // written as given; TextStyle computes it
  uint8_t Kind = 0;
  std::string Link;

  // Copies of the five presets: kinds 0, 2, 4, 0, 0, empty fonts and links.
  static StyleSpec Preset(int index);
  // A character style (kind 1 unless given) with NameSum computed from face.
  static StyleSpec TextStyle(const std::string& face, int32_t points, uint8_t flags = 0,
                             uint32_t color = 0, uint8_t kind = 1);
  // A picture style (kind 2 plain, 4 blended text picture) with a link.
  static StyleSpec LinkedPicture(const std::string& link, uint8_t kind = 2);
};
std::vector<StyleSpec> PresetStyles();

struct BookSpec {
  BookHeaderSpec Header;
  std::vector<ImageSpec> Images;
  std::vector<AnchorSpec> Anchors;
  std::vector<PageSpec> Pages;  // the pages of the book, page 0 first
  PageSpec Closing;             // the closing entry's record (no lines)
  std::vector<StyleSpec> Styles = PresetStyles();
  std::vector<uint8_t> Trailer;  // written after the styles chunk
};

// Where each part landed in the last written container.
struct BookOffsets {
  size_t Images = 0;            // images chunk (its u32 n)
  size_t Anchors = 0;           // anchors chunk
  size_t PageIndex = 0;         // u32 count of the page index
  std::vector<size_t> Records;  // each index entry's page record, closing last
  size_t Styles = 0;            // styles chunk
  size_t End = 0;               // first byte after the styles chunk
};

// ---- Builders -------------------------------------------------------------

// A line of the given items. Width 0, height 16, ascent 16 unless set later.
LineSpec MakeLine(std::vector<ItemSpec> items, uint8_t align = 0);
// A line of pictures from book.Images with one style (2 plain, 4 text
// picture): width = sum of picture widths, ascent = the largest ascent,
// descent = the largest part below the baseline, height = ascent + descent.
LineSpec ImageLine(const BookSpec& book, const std::vector<uint16_t>& images, uint16_t style = 2,
                   uint8_t align = 0);
// A blank line: no items, height 16, ascent 16, descent 0.
LineSpec BlankLine();

// A small valid book: default header, ten 6x9 digit pictures (images 0-9,
// FirstDigitImage 0) and a 20x12 word picture (image 10), the five presets
// plus a space style (5, "Arial" 12) and a linked picture style (6, "#ch2"),
// anchors "ch1" -> page 1 and "ch2" -> page 2, and pageCount pages each with
// a line of the word picture (text picture style 2) and a space item, a blank
// line, and a line of a digit and the word in the linked style.
BookSpec MakeSmallBook(int pageCount = 3);

// ---- Encoders ---------------------------------------------------------------

// How the container's bzip2 streams are made. The defaults give libbz2's
// own streams at the writer's default block size. Split cuts data longer
// than one block into one-block pieces compressed at once on several cores
// and joined into one stream (which readers can also decode block by
// block); a smaller Level makes smaller blocks, which decode with less
// memory and so faster.
//
// ChunkPiece, when split, cuts the images chunk finer: into blocks of that
// many input bytes. The chunk holds pictures that are compressed already,
// which bzip2 decodes at only some 15 MB a second, and a reader decodes a
// long chunk's blocks on all its cores: a few dozen small blocks keep every
// core busy where a dozen full ones leave most waiting on the last.
struct StreamOptions {
  int Level = 0;  // bzip2 block size, 1..9 (x 100,000 bytes); 0 the default
  bool Split = false;
  size_t ChunkPiece = 0;  // 0: whole blocks
};
// What the book compiler writes: block size 1, split, the images chunk in
// blocks of 24,000 bytes.
inline constexpr StreamOptions CompilerStreams{1, true, 24000};

// One bzip2 stream of data as the options say.
std::vector<uint8_t> CompressStream(const uint8_t* data, size_t length, const StreamOptions& o);

// bzip2 at the given block size; 0 takes the writer's default, 9 unless
// set otherwise (the fuzz corpus uses 1: a stream's decoder needs 400 KB
// per block size step whatever the data, which would dominate a fuzz run).
std::vector<uint8_t> CompressBuffer(const uint8_t* data, size_t length, int blockSize = 0);
std::vector<uint8_t> CompressBuffer(const std::vector<uint8_t>& data, int blockSize = 0);
void SetDefaultBlockSize(int blockSize);

// The parts, each as it is stored (the header: EncodeHeader, base/book_header.h).
std::vector<uint8_t> EncodeImages(const std::vector<ImageSpec>& images,
                                  const StreamOptions& o = {});  // decompressed chunk
std::vector<uint8_t> EncodeImageRecord(const ImageSpec& image, const StreamOptions& o = {});
std::vector<uint8_t> EncodeAnchors(const std::vector<AnchorSpec>& anchors);
std::vector<uint8_t> EncodePagePayload(const PageSpec& page);
std::vector<uint8_t> EncodeStyles(const std::vector<StyleSpec>& styles);
std::vector<uint8_t> EncodeStyleRecord(const StyleSpec& style);
// u32 n + the bzip2 stream of payload; a split stream in blocks of at most
// piece input bytes when piece is not 0.
std::vector<uint8_t> MakeChunk(const std::vector<uint8_t>& payload, const StreamOptions& o = {},
                               size_t piece = 0);
// reserved byte 0, u32 L, the chunk's L bytes.
std::vector<uint8_t> MakePageRecord(const std::vector<uint8_t>& chunk);

// The whole container.
std::vector<uint8_t> WriteBook(const BookSpec& book, BookOffsets* offsets = nullptr,
                               const StreamOptions& streams = {});

// Little-endian appends.
void PutU8(std::vector<uint8_t>& out, uint8_t v);
void PutU16(std::vector<uint8_t>& out, uint16_t v);
void PutU32(std::vector<uint8_t>& out, uint32_t v);
void PutI32(std::vector<uint8_t>& out, int32_t v);
void PutText(std::vector<uint8_t>& out, const std::string& text);  // u32 length + bytes
