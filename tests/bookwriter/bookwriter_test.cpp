// The container writer: records byte for byte, and a whole fixture book
// walked back through the chunk readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>

#include "base/chunks.h"
#include "tools/bookwriter/bookwriter.h"

namespace {

// Checks the book format from two sides. Single records from the encoders are compared with
// hand-written bytes, and a complete book is then written and read back with those same encoders
// supplying the expected chunks. Bytes spells out the literal expectations, while U32At picks
// words out of raw output. The read-back moves one source forward chunk by chunk, so its position
// after each read is checked against the offsets that WriteBook reported.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// Reads a little-endian word: E9 01 00 00 gives 489. There is no bounds check, so at + 3 must lie
// inside the buffer; tests assert the size first where a short record would otherwise be read past
// its end. Widening each byte before the shift keeps the top byte out of a signed int's sign bit.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

}  // namespace

TEST(BookWriter, HeaderFieldsSitAtTheirOffsets) {
  BookHeaderSpec h;
  h.Title = "Title";
  h.Edition = std::string(300, 'e');  // cut to 255
  h.ImageTransparency = 77;
  h.ImageTransparentColor = {1, 2, 3};
  h.ShowPrint = 0;
  h.FirstPairPage = 3;
  h.ShowSpine = 1;
  h.SpineColor = 0x00A0B0C0;
  h.HideAbout = 1;
  h.BackgroundImage = -1;
  h.FirstDigitImage = 812;
  std::vector<uint8_t> b = EncodeHeader(h);
  ASSERT_EQ(b.size(), 1603u);
  EXPECT_EQ(b[0], 5);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 6), "Title");
  EXPECT_EQ(b[6], 0);
  EXPECT_EQ(b[0x100], 9);  // "A. Writer"
  EXPECT_EQ(b[0x300], 255);
  EXPECT_EQ(b[0x300 + 255], 'e');
  EXPECT_EQ(b[0x400], 0);
  const std::pair<size_t, uint32_t> words[] = {{0x404, 680},        {0x408, 450}, {0x40C, 25},
                                               {0x410, 25},         {0x414, 365}, {0x418, 35},
                                               {0x420, 0xFFFFFFFF}, {0x424, 812}, {0x636, 3},
                                               {0x63B, 0x00A0B0C0}, {0x63F, 1}};
  for (auto [at, v] : words) EXPECT_EQ(U32At(b, at), v) << std::hex << at;
  EXPECT_EQ(b[0x430], 77);
  EXPECT_EQ(b[0x431], 1);
  EXPECT_EQ(b[0x433], 3);
  EXPECT_EQ(b[0x635], 0);
  EXPECT_EQ(b[0x63A], 1);
}

// The reader decodes what the writer encodes: every byte of the record is
// a field of the one list (unused ones too), but for the rest of a counted
// text's slot, which is zero.
TEST(BookWriter, EveryHeaderByteComesBackAsWritten) {
  std::vector<uint8_t> record(HeaderAt::Size);
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 37 + 11);
  for (int at : {HeaderAt::Title, HeaderAt::Author, HeaderAt::Publisher, HeaderAt::Edition})
    std::fill(record.begin() + at + 1 + record[at], record.begin() + at + HeaderAt::TextSlot, 0);
  TBookHeaderFields fields;
  DecodeHeader(record.data(), fields);
  EXPECT_EQ(EncodeHeader(fields), record);
  EXPECT_EQ(static_cast<uint32_t>(fields.HideAbout), U32At(record, HeaderAt::HideAbout));
  EXPECT_EQ(fields.Title.size(), record[HeaderAt::Title]);
}

TEST(BookWriter, RecordsByteForByte) {
  PageSpec page;
  LineSpec line = MakeLine({{0x41, 5}, {0x1234, 2}}, 3);
  line.Width = 10;
  line.Height = 16;
  line.Ascent = 13;
  line.Descent = 3;
  line.LeftIndent = 25;
  page.Lines.push_back(line);
  EXPECT_EQ(EncodePagePayload(page),
            Bytes({1,    0, 0, 0,                                             // line count
                   10,   0, 0, 0, 16,   0,    0, 0, 13, 0, 0, 0, 3, 0, 0, 0,  // width..descent
                   25,   0, 0, 0, 0,    0,    0, 0,                           // indents
                   3,    2, 0, 0, 0,                                          // align, item count
                   0x41, 0, 5, 0, 0x34, 0x12, 2, 0}));
  EXPECT_EQ(EncodePagePayload(PageSpec{}), Bytes({0, 0, 0, 0}));

  StyleSpec s = StyleSpec::TextStyle("Arial", 12, 1, 0x0000FF);
  EXPECT_EQ(s.NameSum, 489);
  s.Link = "#x";
  EXPECT_EQ(EncodeStyleRecord(s),
            Bytes({5, 0, 0, 0,    'A', 'r', 'i', 'a', 'l', 1, 12, 0, 0,   0,  0xFF,
                   0, 0, 0, 0xE9, 1,   0,   0,   1,   2,   0, 0,  0, '#', 'x'}));
  std::vector<uint8_t> presets = EncodeStyles(PresetStyles());
  ASSERT_EQ(presets.size(), 4u + 5 * 22);
  const int kinds[5] = {0, 2, 4, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(presets[4 + 22 * i + 17], kinds[i]) << i;

  EXPECT_EQ(EncodeAnchors({{"ch", -2}}),
            Bytes({1, 0, 0, 0, 2, 0, 0, 0, 'c', 'h', 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(BookWriter, ImageRecordStoresRowsBottomUp) {
  ImageSpec image;
  image.Width = 2;
  image.Height = 2;
  image.Ascent = 7;
  image.Overhang = 1;
  image.Pixels = {0x00A1A2A3, 0x00B1B2B3,   // top row
                  0x00C1C2C3, 0x01D1D2D3};  // bottom row (spare byte set)
  std::vector<uint8_t> rec = EncodeImageRecord(image);
  ASSERT_GE(rec.size(), 17u);
  EXPECT_EQ(U32At(rec, 0), 7u);
  EXPECT_EQ(rec[4], 1);
  uint32_t packed = U32At(rec, 5);
  EXPECT_EQ(U32At(rec, 9), 2u);
  EXPECT_EQ(U32At(rec, 13), 2u);
  ASSERT_EQ(rec.size(), 17u + packed);
  std::vector<uint8_t> pixels = DecompressBuffer(rec.data() + 17, packed, 0);
  EXPECT_EQ(pixels, Bytes({0xC3, 0xC2, 0xC1, 0x00, 0xD3, 0xD2, 0xD1, 0x01, 0xA3, 0xA2, 0xA1, 0x00,
                           0xB3, 0xB2, 0xB1, 0x00}));
}

// Rows go bottom-up a whole row at a time, whatever the shape; pixels that
// do not make width x height go as given.
TEST(BookWriter, ImageRecordPixelsOfEveryShape) {
  // The 2 x 3 case tells a row flip from a plain reversal: rows (1,2), (3,4), (5,6) become 5, 6,
  // 3, 4, 1, 2, with the order inside each row kept. In the zero and negative width cases the
  // product cannot equal the pixel count, so the words stay in order.
  struct TCase {
    std::int32_t Width, Height;
    std::vector<uint32_t> Pixels;
    std::vector<uint32_t> Stored;  // the words in stored order
  } cases[] = {
      {3, 2, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
      {2, 3, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
      {1, 3, {1, 2, 3}, {3, 2, 1}},
      {3, 1, {1, 2, 3}, {1, 2, 3}},
      {2, 2, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},  // not 2 x 2: unflipped
      {0, 4, {7, 8}, {7, 8}},
      {-2, 3, {9}, {9}},
      {4, 4, {}, {}},
  };
  for (const TCase& c : cases) {
    ImageSpec image;
    image.Width = c.Width;
    image.Height = c.Height;
    // The assignment yields image.Pixels itself, so the loop changes the image's copy and leaves
    // the case untouched. The added bits make all four bytes of a word nonzero and different, so a
    // lost spare byte or a wrong byte order is noticed.
    for (uint32_t& p : image.Pixels = c.Pixels) p |= 0x01A0B000u;
    const std::vector<uint8_t> rec = EncodeImageRecord(image);
    ASSERT_GE(rec.size(), 17u);
    EXPECT_EQ(static_cast<int32_t>(U32At(rec, 9)), c.Width);
    EXPECT_EQ(static_cast<int32_t>(U32At(rec, 13)), c.Height);
    std::vector<uint8_t> expected;
    for (uint32_t w : c.Stored) PutU32(expected, w | 0x01A0B000u);
    EXPECT_EQ(DecompressBuffer(rec.data() + 17, U32At(rec, 5), 0), expected)
        << c.Width << " x " << c.Height << ", " << c.Pixels.size() << " pixels";
  }
}

// A record made beforehand stands in for the pixels only when it was made
// with the writer's own stream options; otherwise the pixels are encoded.
TEST(BookWriter, RecordMadeBeforehandIsTakenOnlyWithTheSameOptions) {
  // Three bytes are too short for a real image record, so finding them in the output proves that
  // the ready-made record was used.
  const std::vector<uint8_t> stand = Bytes({9, 9, 9});
  struct TCase {
    int Level;
    bool Split;
    bool Taken;
  } cases[] = {{1, true, true}, {1, false, false}, {2, true, false}, {0, false, false}};
  for (const TCase& c : cases) {
    ImageSpec image = ImageSpec::Solid(3, 2, 0x00123456);
    std::promise<std::vector<uint8_t>> made;
    // Fulfilled before encoding starts, so waiting on the shared future cannot block.
    made.set_value(stand);
    image.Encoded = made.get_future().share();
    image.EncodedLevel = c.Level;
    image.EncodedSplit = c.Split;
    const std::vector<uint8_t> all = EncodeImages({image}, CompilerStreams);
    std::vector<uint8_t> expected = Bytes({1, 0, 0, 0});
    const std::vector<uint8_t> record = c.Taken ? stand : EncodeImageRecord(image, CompilerStreams);
    expected.insert(expected.end(), record.begin(), record.end());
    EXPECT_EQ(all, expected) << "level " << c.Level << " split " << c.Split;
  }
}

TEST(BookWriter, FixtureBookWalksBackThroughTheChunkReaders) {
  BookSpec book = MakeSmallBook(3);
  book.Trailer = std::vector<uint8_t>(540, 0);
  BookOffsets at;
  std::vector<uint8_t> bytes = WriteBook(book, &at);
  TPtrFile source(static_cast<const void*>(bytes.data()), static_cast<int32_t>(bytes.size()));

  std::vector<uint8_t> header(1603);
  source.Read(header.data(), 1603);
  EXPECT_EQ(header, EncodeHeader(book.Header));
  EXPECT_EQ(at.Images, 1603u);

  TMemFile scratch;
  ReadChunk(source, scratch);
  EXPECT_EQ(scratch.Data, EncodeImages(book.Images));
  // The count is read straight after ReadChunk without a seek, so the test also relies on scratch
  // being left at its start. Reusing scratch for the later chunks relies on its old contents being
  // replaced.
  EXPECT_EQ(ReadU32(scratch), 11u);
  EXPECT_EQ(static_cast<size_t>(source.Position()), at.Anchors);

  ReadChunk(source, scratch);
  EXPECT_EQ(scratch.Data, EncodeAnchors(book.Anchors));
  EXPECT_EQ(static_cast<size_t>(source.Position()), at.PageIndex);

  uint32_t count = ReadU32(source);
  ASSERT_EQ(count, 4u);  // three pages and the closing entry
  std::vector<uint32_t> offsets;
  for (uint32_t i = 0; i < count; ++i) offsets.push_back(ReadU32(source));
  EXPECT_EQ(offsets[0], static_cast<uint32_t>(source.Position()));  // records follow the index
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(offsets[i], at.Records[i]);
    source.Seek(static_cast<int32_t>(offsets[i]));
    TMemFile raw, content;
    ReadPageChunk(source, raw);
    // The outer length L follows one leading byte. The unwrapped data is itself a chunk, a length
    // word n and then n bytes, so L also counts that inner word.
    EXPECT_EQ(U32At(bytes, offsets[i] + 1), U32At(raw.Data, 0) + 4);  // L = n + 4
    raw.Seek(0);
    ReadChunk(raw, content);
    // The closing record is indexed like a page but kept outside Pages, where index 3 would be out
    // of range.
    const PageSpec& page = i + 1 < count ? book.Pages[i] : book.Closing;
    EXPECT_EQ(content.Data, EncodePagePayload(page)) << "record " << i;
    // The seek above would hide a gap between records, so each end is matched with the next
    // offset. The closing record has no next entry; its end is checked against the styles offset
    // after the loop.
    if (i + 1 < count) {
      EXPECT_EQ(source.Position(), static_cast<int32_t>(offsets[i + 1]));
    }
  }
  EXPECT_EQ(static_cast<size_t>(source.Position()), at.Styles);

  ReadChunk(source, scratch);
  EXPECT_EQ(scratch.Data, EncodeStyles(book.Styles));
  EXPECT_EQ(ReadU32(scratch), 7u);
  EXPECT_EQ(static_cast<size_t>(source.Position()), at.End);
  EXPECT_EQ(bytes.size(), at.End + 540);
  EXPECT_FALSE(source.RanShort());

  // Every stream in the container is block size 9.
  EXPECT_EQ(std::memcmp(bytes.data() + at.Images + 4, "BZh9", 4), 0);
  // The signature comes after the chunk's four-byte length word.
  EXPECT_EQ(std::memcmp(bytes.data() + at.Styles + 4, "BZh9", 4), 0);
}

TEST(BookWriter, BuildersDeriveLineGeometryFromPictures) {
  BookSpec book;
  book.Images.push_back(ImageSpec::Solid(4, 16, 1, 13, 1));
  book.Images.push_back(ImageSpec::Solid(6, 10, 2));
  // The list holds picture indexes, and a repeated picture counts again: 4 + 6 + 4 = 14 wide. The
  // first picture's overhang of 1 does not enter the width. It is 16 high with an ascent of 13,
  // which leaves the descent of 3.
  LineSpec line = ImageLine(book, {0, 1, 0}, 4, 2);
  EXPECT_EQ(line.Width, 14);
  EXPECT_EQ(line.Ascent, 13);
  EXPECT_EQ(line.Descent, 3);
  EXPECT_EQ(line.Height, 16);
  EXPECT_EQ(line.Align, 2);
  ASSERT_EQ(line.Items.size(), 3u);
  EXPECT_EQ(line.Items[1].Code, 1);
  EXPECT_EQ(line.Items[1].Style, 4);
  // An empty line still has height, all of it ascent.
  LineSpec blank = BlankLine();
  EXPECT_EQ(blank.Height, 16);
  EXPECT_EQ(blank.Ascent, 16);
  EXPECT_TRUE(blank.Items.empty());
}
