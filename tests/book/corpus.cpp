#include "tests/book/corpus.h"

#include <map>

namespace {

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

TNamedBook Named(std::string name, std::vector<uint8_t> bytes) {
  return {std::move(name), std::move(bytes)};
}

// A book whose container is made from parts changed by `change`.
template <typename Change>
std::vector<uint8_t> Altered(const BookSpec& spec, Change change) {
  // From has already packed, and nothing here packs again, so a change to a payload has no effect
  // unless `change` calls Pack itself.
  TBookParts parts = TBookParts::From(spec);
  change(parts);
  return parts.Write();
}

}  // namespace

// Writes the lowest byte first, so 12 becomes 0C 00 00 00. The checked at() throws if the place
// lies past the end, so a fixture whose layout has shifted fails instead of writing over other
// memory.
void PokeU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

TBookParts TBookParts::From(const BookSpec& book) {
  TBookParts parts;
  parts.Header = EncodeHeader(book.Header);
  parts.Images = EncodeImages(book.Images);
  parts.Anchors = EncodeAnchors(book.Anchors);
  for (const PageSpec& page : book.Pages) parts.Pages.push_back(EncodePagePayload(page));
  // The closing entry goes through the same encoder as a page, which leaves Pages one longer than
  // book.Pages: a book of six pages has seven records.
  parts.Pages.push_back(EncodePagePayload(book.Closing));
  parts.Styles = EncodeStyles(book.Styles);
  parts.Pack();
  return parts;
}

void TBookParts::Pack() {
  ImagesChunk = MakeChunk(Images);
  AnchorsChunk = MakeChunk(Anchors);
  StylesChunk = MakeChunk(Styles);
  // Pack runs a second time after a payload is changed. Without the clear, the new records would
  // be added behind the old ones and the index would list both sets.
  Records.clear();
  for (const auto& payload : Pages) Records.push_back(MakePageRecord(MakeChunk(payload)));
}

std::vector<uint8_t> TBookParts::Write(BookOffsets* offsets) const {
  BookOffsets where;
  std::vector<uint8_t> out = Header;
  where.Images = out.size();
  Append(out, ImagesChunk);
  where.Anchors = out.size();
  Append(out, AnchorsChunk);
  where.PageIndex = out.size();
  // The first record starts behind the count and one u32 for each record, so seven records put it
  // 4 + 28 = 32 bytes after the start of the index. This has to be worked out before the count is
  // appended, because out.size() moves from then on.
  size_t next = out.size() + 4 + 4 * Records.size();
  PutU32(out, static_cast<uint32_t>(Records.size()));
  for (const auto& r : Records) {
    where.Records.push_back(next);
    // Offsets count from the start of the container, not from the index. The records must be
    // appended below in this same order for them to hold.
    PutU32(out, static_cast<uint32_t>(next));
    next += r.size();
  }
  for (const auto& r : Records) Append(out, r);
  where.Styles = out.size();
  Append(out, StylesChunk);
  where.End = out.size();
  if (offsets) *offsets = where;
  return out;
}

BookSpec MakeWalkBook() {
  BookSpec book;
  BookHeaderSpec& h = book.Header;
  h.Title = "The Walk";
  h.Author = "Ann Author";
  h.Publisher = "Pressing Matters";
  h.Edition = "Second";
  h.BookWidth = 700;
  h.BookHeight = 460;
  h.LeftMargin = 21;
  h.TopMargin = 22;
  h.RightMargin = 360;
  h.BottomMargin = 33;
  h.BackgroundImage = 3;
  h.FirstDigitImage = 4;
  h.ImageTransparency = 77;
  h.ImageTransparentColor = {0x11, 0x22, 0x33};
  h.ShowPrint = 1;
  h.FirstPairPage = 1;
  h.ShowSpine = 1;
  h.SpineColor = 0x00ABCDEF;
  h.HideAbout = 1;
  h.Unused400 = 0xDEADBEEF;  // never read: must not leak into a field
  h.Unused41C = 0xFFFFFFFF;

  ImageSpec tall = ImageSpec::Solid(3, 7, 0x00102030, 5, 1);
  tall.Pixels[0] = 0x00FF0000;                                       // top-left pixel
  tall.Pixels[20] = 0xAB00FF00;                                      // bottom-right, spare byte set
  book.Images.push_back(tall);                                       // 0
  book.Images.push_back(ImageSpec::Solid(0, 0, 0));                  // 1: empty picture
  book.Images.push_back(ImageSpec::Solid(12, 4, 0x00FFFFFF, 4, 2));  // 2
  book.Images.push_back(ImageSpec::Solid(20, 10, 0x00EEEEEE, 10));   // 3: background
  for (uint32_t d = 0; d < 10; ++d)                                  // 4-13: digits
    book.Images.push_back(ImageSpec::Solid(5, 8, 0x00010101u * (d + 1), 8));

  book.Anchors = {{"Intro", 1}, {"intro", 3}, {"", 0}, {"end", 5}};

  book.Styles.push_back(StyleSpec::TextStyle("Arial", 12));            // 5
  book.Styles.push_back(StyleSpec::TextStyle("arial", 12, 1));         // 6
  book.Styles.push_back(StyleSpec::LinkedPicture("#intro"));           // 7
  book.Styles.push_back(StyleSpec::LinkedPicture("mailto:x@y.z", 4));  // 8

  for (int p = 0; p < 6; ++p) {
    PageSpec page;
    if (p == 2) {
      book.Pages.push_back(page);  // an empty page: payload is just a zero count
      continue;
    }
    LineSpec first = ImageLine(book, {0, 2}, p % 2 ? 7 : 2, static_cast<uint8_t>(p % 4));
    first.LeftIndent = 25;
    first.Items.push_back({32, 5});
    first.Items.push_back({static_cast<uint16_t>('A' + p), 6});
    page.Lines.push_back(first);
    page.Lines.push_back(BlankLine());                            // no items
    page.Lines.push_back(MakeLine({{0, 4}, {1, 0}, {5, 0}}, 3));  // page ref, controls
    page.Lines.push_back(ImageLine(book, {static_cast<uint16_t>(4 + p)}, 8, 2));
    book.Pages.push_back(page);
  }
  return book;
}

// The reference stays good while other sizes are added, because a std::map does not move its
// elements. Only the first call for a size pays for compressing the zeros.
const std::vector<uint8_t>& BombChunk(size_t bytes) {
  static std::map<size_t, std::vector<uint8_t>> cache;
  auto found = cache.find(bytes);
  if (found != cache.end()) return found->second;
  std::vector<uint8_t> zeros(bytes, 0);
  return cache[bytes] = MakeChunk(zeros);
}

std::vector<TNamedBook> GoodBooks() {
  std::vector<TNamedBook> books;
  books.push_back(Named("small-3", WriteBook(MakeSmallBook(3))));
  books.push_back(Named("walk", WriteBook(MakeWalkBook())));
  books.push_back(Named("one-page", WriteBook(MakeSmallBook(1))));

  BookSpec narrow = MakeSmallBook(4);
  // The column becomes 340 - 25 - 25 = 290 wide, and a second one does not fit beside it.
  narrow.Header.BookWidth = 340;
  narrow.Header.LeftMargin = 25;
  narrow.Header.RightMargin = 25;
  books.push_back(Named("one-page-mode", WriteBook(narrow)));

  BookSpec bare = MakeSmallBook(2);
  bare.Anchors.clear();
  bare.Images.clear();
  bare.Pages[0].Lines = {MakeLine({{32, 5}, {'x', 5}})};
  bare.Pages[1].Lines.clear();
  books.push_back(Named("no-anchors-no-pictures", WriteBook(bare)));
  return books;
}

std::vector<TNamedBook> MalformedBooks() {
  std::vector<TNamedBook> out;
  const BookSpec spec = MakeSmallBook(3);
  BookOffsets at;
  const std::vector<uint8_t> good = WriteBook(spec, &at);

  // Truncated at the edges of every part and inside each.
  const size_t cuts[] = {0,
                         1,
                         1602,
                         1603,
                         1605,
                         at.Images + 40,
                         at.Anchors + 2,
                         at.Anchors + 10,
                         at.PageIndex + 2,
                         at.PageIndex + 9,
                         at.Records[0] + 3,
                         at.Records[1] + 20,
                         at.Records.back() + 1,
                         at.Styles,
                         at.Styles + 6,
                         at.End - 1};
  for (size_t cut : cuts)
    out.push_back(Named("truncated-at-" + std::to_string(cut),
                        std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))));

  // Bit flips in the framing's counts and lengths (low and high bits).
  const std::pair<const char*, size_t> fields[] = {
      {"images-length", at.Images},
      {"anchors-length", at.Anchors},
      {"index-count", at.PageIndex},
      {"page0-offset", at.PageIndex + 4},
      {"closing-offset", at.PageIndex + 4 * at.Records.size()},
      {"page0-record-length", at.Records[0] + 1},
      {"page0-chunk-length", at.Records[0] + 5},
      {"closing-record-length", at.Records.back() + 1},
      {"styles-length", at.Styles},
      {"title-length", 0},
      {"book-width", 0x404},
      {"right-margin", 0x414},
      {"first-pair-page", 0x636}};
  for (const auto& [name, offset] : fields)
    for (int bit : {0, 7, 31}) {
      std::vector<uint8_t> bytes = good;
      bytes.at(offset + static_cast<size_t>(bit / 8)) ^= static_cast<uint8_t>(1u << (bit % 8));
      out.push_back(Named(std::string("flip-") + name + "-bit" + std::to_string(bit), bytes));
    }
  // A flipped byte inside compressed data (the bzip2 checks must catch it).
  for (size_t offset : {at.Images + 30, at.Anchors + 20, at.Records[1] + 25, at.Styles + 30}) {
    std::vector<uint8_t> bytes = good;
    bytes.at(offset) ^= 0x10;
    out.push_back(Named("flip-compressed-" + std::to_string(offset), bytes));
  }

  // Counts and lengths inside decompressed payloads.
  auto payload = [&](const char* name, auto change) {
    out.push_back(Named(name, Altered(spec, [&](TBookParts& p) {
                          change(p);
                          p.Pack();
                        })));
  };
  payload("picture-count-4-billion", [](TBookParts& p) { PokeU32At(p.Images, 0, 0xFFFFFFFF); });
  payload("picture-count-one-more", [](TBookParts& p) { PokeU32At(p.Images, 0, 12); });
  payload("picture0-packed-length-huge",
          [](TBookParts& p) { PokeU32At(p.Images, 4 + 5, 0x7FFFFFF0); });
  payload("picture0-width-negative", [](TBookParts& p) { PokeU32At(p.Images, 4 + 9, 0xFFFFFFFF); });
  payload("picture0-width-huge", [](TBookParts& p) { PokeU32At(p.Images, 4 + 9, 0x00100000); });
  payload("picture0-height-wrong", [](TBookParts& p) { PokeU32At(p.Images, 4 + 13, 90); });
  payload("anchor-count-4-billion", [](TBookParts& p) { PokeU32At(p.Anchors, 0, 0xFFFFFFFF); });
  payload("anchor0-name-length-huge", [](TBookParts& p) { PokeU32At(p.Anchors, 4, 0xFFFFFFF0); });
  payload("anchors-cut-short", [](TBookParts& p) { p.Anchors.resize(p.Anchors.size() - 2); });
  payload("style-count-4-billion", [](TBookParts& p) { PokeU32At(p.Styles, 0, 0xFFFFFFFF); });
  payload("style-count-one-more", [](TBookParts& p) { PokeU32At(p.Styles, 0, 8); });
  payload("style0-name-length-huge", [](TBookParts& p) { PokeU32At(p.Styles, 4, 0x7FFFFFFF); });
  payload("page0-line-count-huge", [](TBookParts& p) { PokeU32At(p.Pages[0], 0, 0x40000000); });
  payload("page0-item-count-huge",
          [](TBookParts& p) { PokeU32At(p.Pages[0], 4 + 25, 0xFFFFFFFF); });
  payload("page1-cut-short", [](TBookParts& p) { p.Pages[1].resize(p.Pages[1].size() - 3); });
  payload("page2-empty-payload", [](TBookParts& p) { p.Pages[2].clear(); });
  payload("page0-style-and-image-out-of-range", [](TBookParts& p) {
    // first item of the first line: code 10, style 4 -> code 60000, style 65535
    p.Pages[0][4 + 29] = 0x60;
    p.Pages[0][4 + 30] = 0xEA;
    p.Pages[0][4 + 31] = 0xFF;
    p.Pages[0][4 + 32] = 0xFF;
  });
  payload("page-index-count-0", [](TBookParts& p) { p.Pages.clear(); });

  // bzip2 bombs: a few dozen bytes that expand to 64 MiB of zeros.
  const std::vector<uint8_t>& bomb = BombChunk(size_t{64} << 20);
  out.push_back(
      Named("bomb-anchors", Altered(spec, [&](TBookParts& p) { p.AnchorsChunk = bomb; })));
  out.push_back(Named("bomb-styles", Altered(spec, [&](TBookParts& p) { p.StylesChunk = bomb; })));
  out.push_back(Named("bomb-page1",
                      Altered(spec, [&](TBookParts& p) { p.Records[1] = MakePageRecord(bomb); })));
  return out;
}
