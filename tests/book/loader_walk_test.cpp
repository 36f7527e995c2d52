// A fixture book written with the container writer is read back exactly as
// it was laid out, from each kind of source stream.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "base/chunks.h"
#include "base/disk_file.h"
#include "fuzz/loadbook_input.h"
#include "tests/book/corpus.h"
#include "tests/book/loader_helpers.h"

namespace {

// The order matters: SourceName uses the value as an index into its table of names.
enum class SourceKind { Memory, Block, Disk };

class WalkTest : public LoaderTest, public ::testing::WithParamInterface<SourceKind> {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    Spec = MakeWalkBook();
    // The writer also reports where it put each part. Those offsets are the expected values in the
    // tests, so none is written down by hand.
    Bytes = WriteBook(Spec, &At);
  }
  void TearDown() override {
    Book.Clear();
    // DiskPath is set only when the disk source was made. TearDown also runs after a failed
    // ASSERT, so the temporary file does not stay behind.
    if (!DiskPath.empty()) std::remove(DiskPath.c_str());
    LoaderTest::TearDown();
  }

  std::unique_ptr<TFile> Source() {
    switch (GetParam()) {
      case SourceKind::Memory: return MemorySource(Bytes);
      case SourceKind::Block:
        return std::make_unique<TPtrFile>(static_cast<const void*>(Bytes.data()),
                                          static_cast<int32_t>(Bytes.size()));
      case SourceKind::Disk: {
        DiskPath = ::testing::TempDir() + "walk-" + std::to_string(getpid()) + ".bin";
        std::ofstream(DiskPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<long>(Bytes.size()));
        return std::unique_ptr<TFile>(TDiskFile::OpenForReading(DiskPath).release());
      }
    }
    return nullptr;
  }

  void Load(const std::function<void()>& onHeaderRead = {}) {
    LoadBookFrom(Book, Source(), onHeaderRead);
  }

  BookSpec Spec;
  BookOffsets At;
  std::vector<uint8_t> Bytes;
  std::string DiskPath;
  // Declared last and so destroyed first, while Bytes, whose address the block source was given,
  // still exists.
  TBook Book;
};

TEST_P(WalkTest, HeaderFieldsAtTheirOffsets) {
  Load();
  const TBookHeader& h = Book.Header;
  // The raw header is compared with the very start of the container, so the field checks that
  // follow are about decoding and not about where the header was read.
  EXPECT_TRUE(std::equal(h.Raw.begin(), h.Raw.end(), Bytes.begin()));
  EXPECT_EQ(h.Title, "The Walk");
  EXPECT_EQ(h.Author, "Ann Author");
  EXPECT_EQ(h.Publisher, "Pressing Matters");
  EXPECT_EQ(h.Edition, "Second");
  EXPECT_EQ(h.BookWidth, 700);
  EXPECT_EQ(h.BookHeight, 460);
  EXPECT_EQ(h.LeftMargin, 21);
  EXPECT_EQ(h.TopMargin, 22);
  EXPECT_EQ(h.RightMargin, 360);
  EXPECT_EQ(h.BottomMargin, 33);
  EXPECT_EQ(h.BackgroundImage, 3);
  EXPECT_EQ(h.FirstDigitImage, 4);
  EXPECT_EQ(h.ImageTransparency, 77);
  EXPECT_EQ(h.ImageTransparentColor[0], 0x11);
  EXPECT_EQ(h.ImageTransparentColor[1], 0x22);
  EXPECT_EQ(h.ImageTransparentColor[2], 0x33);
  EXPECT_EQ(h.ShowPrint, 1);
  EXPECT_EQ(h.FirstPairPage, 1);
  EXPECT_EQ(h.ShowSpine, 1);
  EXPECT_EQ(h.SpineColor, 0x00ABCDEFu);
  EXPECT_EQ(h.HideAbout, 1);
  EXPECT_EQ(Book.ColumnWidth(), 700 - 21 - 360);
  EXPECT_TRUE(Book.IsTwoPage());
  // This gives 360. The right column then ends at 360 + 319 = 679, which leaves the same 21 pixels
  // at the right edge as the left margin.
  EXPECT_EQ(Book.RightColumnX(), 700 - (319 + 21));
}

TEST_P(WalkTest, PicturesInChunkOrder) {
  Load();
  ASSERT_EQ(Book.Tables.Images.size(), Spec.Images.size());
  for (size_t i = 0; i < Book.Tables.Images.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Book.Tables.Images[i]->Width(), Spec.Images[i].Width);
    EXPECT_EQ(Book.Tables.Images[i]->Height(), Spec.Images[i].Height);
    EXPECT_EQ(Book.Tables.Images[i]->Ascent, Spec.Images[i].Ascent);
    EXPECT_EQ(Book.Tables.Images[i]->Overhang, Spec.Images[i].Overhang);
  }
  // The writer takes pixels top row first; the loaded view answers by
  // top-left coordinates, all 32 bits as stored.
  EXPECT_EQ(Book.Tables.Images[0]->Image->PixelAt(0, 0), 0x00FF0000u);
  EXPECT_EQ(Book.Tables.Images[0]->Image->PixelAt(2, 6), 0xAB00FF00u);
  EXPECT_EQ(Book.Tables.Images[0]->Image->PixelAt(1, 3), 0x00102030u);
  EXPECT_EQ(Book.Tables.Images[13]->Image->PixelAt(4, 7), 0x000A0A0Au);
}

TEST_P(WalkTest, AnchorsDifferingOnlyInCaseAreKept) {
  Load();
  ASSERT_EQ(Book.Tables.Anchors.size(), 4u);
  EXPECT_EQ(Book.Tables.Anchors[0].Name, "Intro");
  EXPECT_EQ(Book.Tables.Anchors[0].Page, 1);
  EXPECT_EQ(Book.Tables.Anchors[1].Name, "intro");
  EXPECT_EQ(Book.Tables.Anchors[1].Page, 3);
  EXPECT_EQ(Book.Tables.Anchors[2].Name, "");
  EXPECT_EQ(Book.Tables.Anchors[3].Page, 5);
  EXPECT_EQ(FindAnchor(Book.Tables.Anchors, "Intro"), 0);
  EXPECT_EQ(FindAnchor(Book.Tables.Anchors, "intro"), 1);
  EXPECT_EQ(FindAnchor(Book.Tables.Anchors, "INTRO"), -1);
  EXPECT_EQ(FindAnchor(Book.Tables.Anchors, ""), 2);
}

TEST_P(WalkTest, PageIndexGivesUnloadedPagesAtTheirRecords) {
  Load();
  ASSERT_EQ(Book.PageCount(), 6);  // the closing entry is not a page
  for (int p = 0; p < 6; ++p) {
    // Loading records only where each page starts. The lines stay empty until LoadPage or SetPage
    // asks for them, which is why the book has to hold on to its source.
    EXPECT_EQ(Book.Pages[p]->Offset, At.Records[p]);
    EXPECT_EQ(Book.Pages[p]->Unloaded, 1);
    EXPECT_TRUE(Book.Pages[p]->Lines.empty());
  }
  EXPECT_EQ(Book.Current, 0);
  ASSERT_NE(Book.Source, nullptr);
}

TEST_P(WalkTest, StylesFollowTheClosingRecord) {
  Load();
  ASSERT_EQ(Book.Tables.Styles.Count(), 9);
  const uint8_t kinds[] = {0, 2, 4, 0, 0, 1, 1, 2, 4};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Book.Tables.Styles.KindOf(i), kinds[i]) << i;
  EXPECT_EQ(Book.Tables.Styles.Get(5)->Font->Name, "Arial");
  EXPECT_EQ(Book.Tables.Styles.Get(6)->Font->Name, "arial");
  EXPECT_EQ(Book.Tables.Styles.Get(6)->Font->Flags, 1);
  EXPECT_EQ(Book.Tables.Styles.Get(7)->Link, "#intro");
  EXPECT_EQ(Book.Tables.Styles.Get(8)->Link, "mailto:x@y.z");
}

TEST_P(WalkTest, LoadPageGivesTheLinesAsWritten) {
  Load();
  for (int p = 0; p < 6; ++p) {
    SCOPED_TRACE(p);
    TPage& page = *Book.Pages[p];
    // Reads the record through the source kept since the load, going back to the offset noted in
    // the page.
    LoadPage(page, *Book.Source);
    EXPECT_EQ(page.Unloaded, 0);
    const auto& lines = Spec.Pages[p].Lines;
    // Fatal on purpose, since the loop below indexes both lists. Page 2 has no lines, so for it
    // this is the whole check of its content.
    ASSERT_EQ(page.Lines.size(), lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
      const TLine& got = *page.Lines[l];
      EXPECT_EQ(got.Width, lines[l].Width);
      EXPECT_EQ(got.Height, lines[l].Height);
      EXPECT_EQ(got.Ascent, lines[l].Ascent);
      EXPECT_EQ(got.Descent, lines[l].Descent);
      EXPECT_EQ(got.LeftIndent, lines[l].LeftIndent);
      EXPECT_EQ(got.RightIndent, lines[l].RightIndent);
      EXPECT_EQ(got.Align, lines[l].Align);
      ASSERT_EQ(got.Items.size(), lines[l].Items.size());
      for (size_t i = 0; i < got.Items.size(); ++i) {
        EXPECT_EQ(got.Items[i]->Code, lines[l].Items[i].Code);
        EXPECT_EQ(got.Items[i]->Style, lines[l].Items[i].Style);
        // The spec gives an item a code and a style but no width, so -1 is a value the reader has
        // to set itself.
        EXPECT_EQ(got.Items[i]->CachedWidth, -1);
      }
    }
  }
}

TEST_P(WalkTest, HeaderNotificationComesBeforeAnyChunk) {
  int calls = 0;
  Load([&] {
    ++calls;
    EXPECT_EQ(Book.Header.Title, "The Walk");
    EXPECT_EQ(Book.Header.BookWidth, 700);
    EXPECT_TRUE(Book.Tables.Images.empty());
    EXPECT_TRUE(Book.Tables.Anchors.empty());
    EXPECT_TRUE(Book.Pages.empty());
    EXPECT_EQ(Book.Tables.Styles.Count(), 5);
  });
  EXPECT_EQ(calls, 1);
}

// The chunks a load keeps are the chunks' decompressed bytes, given out once
// and only for the offset, end and limit they were read with.
TEST_P(WalkTest, KeptChunksAreTheDecompressedBytes) {
  TLoadedChunks keep;
  const TLoadLimits limits;
  LoadBookFrom(Book, Source(), {}, limits, &keep);
  const int64_t size = static_cast<int64_t>(Bytes.size());
  auto unpacked = [&](size_t at) {
    const uint32_t n =
        Bytes[at] | Bytes[at + 1] << 8 | Bytes[at + 2] << 16 | uint32_t{Bytes[at + 3]} << 24;
    return DecompressBuffer(Bytes.data() + at + 4, n, 0);
  };
  const struct {
    size_t At;
    size_t Limit;
  } chunks[] = {{At.Images, limits.MaxImagesChunk},
                {At.Anchors, limits.MaxChunk},
                {At.Styles, limits.MaxChunk}};
  for (const auto& c : chunks) {
    SCOPED_TRACE(c.At);
    std::vector<uint8_t> got{1, 2, 3};
    EXPECT_FALSE(keep.Take(static_cast<int64_t>(c.At), size - 1, c.Limit, got));
    EXPECT_FALSE(keep.Take(static_cast<int64_t>(c.At), size, c.Limit + 1, got));
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(keep.Take(static_cast<int64_t>(c.At), size, c.Limit, got));
    EXPECT_EQ(got, unpacked(c.At));
    EXPECT_FALSE(keep.Take(static_cast<int64_t>(c.At), size, c.Limit, got));
  }
  // A page payload: kept within the budget only.
  const size_t record = At.Records[0];
  const uint32_t length = Bytes[record + 1] | Bytes[record + 2] << 8 | Bytes[record + 3] << 16 |
                          uint32_t{Bytes[record + 4]} << 24;
  const int64_t end = static_cast<int64_t>(record + 5 + length);
  TLoadedChunks none;
  none.PageBudget = 0;
  EXPECT_EQ(ReadPageLines(*Book.Pages[0], *Book.Source, limits.MaxPageChunk, &none), "");
  std::vector<uint8_t> got;
  EXPECT_FALSE(none.Take(static_cast<int64_t>(record + 5), end, limits.MaxPageChunk, got));
  EXPECT_EQ(ReadPageLines(*Book.Pages[0], *Book.Source, limits.MaxPageChunk, &keep), "");
  ASSERT_TRUE(keep.Take(static_cast<int64_t>(record + 5), end, limits.MaxPageChunk, got));
  EXPECT_EQ(got, unpacked(record + 5));
  EXPECT_EQ(Book.Pages[0]->Lines.size(), Spec.Pages[0].Lines.size());
}

// A refused book keeps what the load read all the same: a chunk whose
// records are damaged as its bytes, a stream that does not decompress as
// the BookError decompressing it again throws (given out once); a page
// record the same way.
TEST_F(LoaderTest, ARefusedLoadKeepsItsChunksAndTheirVerdicts) {
  TLoadLimits limits;
  limits.MaxChunk = size_t{64} << 10;
  limits.MaxPageChunk = size_t{64} << 10;
  const std::vector<uint8_t>& bomb = BombChunk(size_t{1} << 20);
  auto verdict = [](const std::vector<uint8_t>& chunk, size_t limit) -> std::string {
    const size_t n = chunk.size() - 4;
    try {
      DecompressBuffer(chunk.data() + 4, n, std::min(n * 10, limit), limit);
    } catch (const BookError& e) {
      return e.what();
    }
    return "(decompressed)";
  };
  auto thrown = [](TLoadedChunks& keep, size_t at, int64_t end, size_t limit) -> std::string {
    std::vector<uint8_t> got;
    try {
      return keep.Take(static_cast<int64_t>(at), end, limit, got) ? "(bytes)" : "(none)";
    } catch (const BookError& e) {
      return e.what();
    }
  };
  TBookParts parts = TBookParts::From(MakeWalkBook());
  PokeU32At(parts.Anchors, 0, 1u << 30);  // more anchors than the chunk holds
  const std::vector<uint8_t> anchors = parts.Anchors;
  parts.Pack();
  parts.StylesChunk = bomb;
  BookOffsets at;
  std::vector<uint8_t> bytes = parts.Write(&at);
  const int64_t size = static_cast<int64_t>(bytes.size());
  TBook book;
  TLoadedChunks keep;
  EXPECT_THROW(LoadBookFrom(book, MemorySource(bytes), {}, limits, &keep), BookError);
  std::vector<uint8_t> got;
  ASSERT_TRUE(keep.Take(static_cast<int64_t>(at.Anchors), size, limits.MaxChunk, got));
  EXPECT_EQ(got, anchors);

  // The anchors chunk good again: the load goes on to the styles bomb.
  parts = TBookParts::From(MakeWalkBook());
  parts.StylesChunk = bomb;
  parts.Records[1] = MakePageRecord(bomb);
  bytes = parts.Write(&at);
  EXPECT_THROW(LoadBookFrom(book, MemorySource(bytes), {}, limits, &keep), BookError);
  const std::string styles = verdict(bomb, limits.MaxChunk);
  EXPECT_NE(styles.find("expands beyond the limit"), std::string::npos) << styles;
  EXPECT_EQ(thrown(keep, at.Styles, static_cast<int64_t>(bytes.size()) - 1, limits.MaxChunk),
            "(none)");
  EXPECT_EQ(thrown(keep, at.Styles, static_cast<int64_t>(bytes.size()), limits.MaxChunk), styles);
  EXPECT_EQ(thrown(keep, at.Styles, static_cast<int64_t>(bytes.size()), limits.MaxChunk), "(none)");

  // A page record that does not decompress, after a good load.
  parts.StylesChunk = TBookParts::From(MakeWalkBook()).StylesChunk;
  bytes = parts.Write(&at);
  TLoadedChunks pages;
  LoadBookFrom(book, MemorySource(bytes), {}, limits, &pages);
  EXPECT_NE(ReadPageLines(*book.Pages[1], *book.Source, limits.MaxPageChunk, &pages), "");
  const int64_t end = static_cast<int64_t>(at.Records[1] + parts.Records[1].size());
  EXPECT_EQ(thrown(pages, at.Records[1] + 5, end, limits.MaxPageChunk),
            verdict(bomb, limits.MaxPageChunk));
  book.Clear();
}

std::string SourceName(const ::testing::TestParamInfo<SourceKind>& info) {
  static const char* const names[] = {"Memory", "Block", "Disk"};
  // Indexed by the enum's value. The name becomes part of the test's name, so it may hold only
  // letters, digits and underscores.
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Sources, WalkTest,
                         ::testing::Values(SourceKind::Memory, SourceKind::Block, SourceKind::Disk),
                         SourceName);

// Every page record has L = inner n + 4 and each payload is consumed exactly
// by the page reader.
TEST_F(LoaderTest, EveryPayloadIsConsumedExactly) {
  for (const TNamedBook& good : GoodBooks()) {
    SCOPED_TRACE(good.Name);
    // A second stream over the same bytes, so moving about in it does not disturb the book's own
    // source.
    TMemFile source(good.Bytes);
    TBook book;
    LoadBytes(book, good.Bytes);
    std::vector<uint32_t> offsets;
    for (const auto& page : book.Pages) offsets.push_back(page->Offset);
    for (uint32_t offset : offsets) {
      // Steps over the record's leading byte to its length.
      source.Seek(static_cast<int32_t>(offset + 1));
      const uint32_t l = ReadU32(source);
      const uint32_t n = ReadU32(source);
      // The outer length also covers the four bytes of the inner one: 60 compressed bytes give an
      // outer length of 64.
      EXPECT_EQ(l, n + 4);
      source.Seek(static_cast<int32_t>(offset));
      TMemFile raw, content;
      ReadPageChunk(source, raw);
      // Back to the start, so that ReadChunk begins at the chunk's own length.
      raw.Seek(0);
      ReadChunk(raw, content);
      TPage page;
      page.ReadLines(content);
      // A position short of the end would mean a field was skipped; RanShort covers the opposite
      // case, a read past the end.
      EXPECT_EQ(content.Position(), content.Size());
      EXPECT_FALSE(content.RanShort());
    }
  }
}

TEST_F(LoaderTest, AssembledPartsMatchTheWriter) {
  // The damaged books are assembled from parts; unchanged parts must give
  // the writer's container byte for byte.
  const BookSpec spec = MakeWalkBook();
  BookOffsets a, b;
  EXPECT_EQ(TBookParts::From(spec).Write(&a), WriteBook(spec, &b));
  EXPECT_EQ(a.Records, b.Records);
  EXPECT_EQ(a.Styles, b.Styles);
}

TEST_F(LoaderTest, AnchorsChunkWithCountZeroLeavesNoAnchors) {
  BookSpec spec = MakeSmallBook(2);
  spec.Anchors.clear();
  TBook book;
  book.Tables.Anchors = {{"stale", 9}};
  LoadBytes(book, WriteBook(spec));
  EXPECT_TRUE(book.Tables.Anchors.empty());
  EXPECT_EQ(book.PageCount(), 2);
}

TEST_F(LoaderTest, AnythingAfterTheStylesChunkIsIgnored) {
  BookSpec spec = MakeSmallBook(2);
  spec.Trailer.assign(540, 0);
  TBook book;
  LoadBytes(book, WriteBook(spec));
  EXPECT_EQ(book.PageCount(), 2);
  EXPECT_EQ(book.Tables.Styles.Count(), 7);
}

TEST_F(LoaderTest, ASecondLoadReplacesTheFirst) {
  TBook book;
  LoadBytes(book, WriteBook(MakeWalkBook()));
  LoadBytes(book, WriteBook(MakeSmallBook(3)));
  EXPECT_EQ(book.PageCount(), 3);
  EXPECT_EQ(book.Tables.Images.size(), 11u);
  EXPECT_EQ(book.Tables.Anchors.size(), 2u);
  EXPECT_EQ(book.Tables.Styles.Count(), 7);
  EXPECT_EQ(book.Header.Title, "Fixture Book");
}

TEST_F(LoaderTest, TwoBooksOpenAtOnceKeepTheirOwnTables) {
  TBook walk, small;
  LoadBytes(walk, WriteBook(MakeWalkBook()));
  LoadBytes(small, WriteBook(MakeSmallBook(3)));
  EXPECT_EQ(walk.Tables.Styles.Count(), 9);
  EXPECT_EQ(walk.Tables.Anchors.size(), 4u);
  EXPECT_EQ(walk.Tables.Images.size(), MakeWalkBook().Images.size());
  EXPECT_EQ(small.Tables.Styles.Count(), 7);
  EXPECT_EQ(small.Tables.Anchors.size(), 2u);
  small.Clear();
  EXPECT_EQ(walk.Tables.Styles.Get(7)->Link, "#intro");
  EXPECT_EQ(FindAnchor(walk.Tables.Anchors, "intro"), 1);
  ASSERT_FALSE(walk.Tables.Images.empty());
  EXPECT_EQ(walk.Tables.Images[0]->Image->PixelAt(0, 0), 0x00FF0000u);
}

}  // namespace

namespace {

// The fuzz target's parts form must assemble into the same book, or the
// fuzzer would only ever see broken ones.
TEST_F(LoaderTest, FuzzPartsFormAssemblesTheSameBook) {
  const BookSpec spec = MakeWalkBook();
  const std::vector<uint8_t> input = fuzzinput::PartsInput(spec);
  ASSERT_FALSE(input.empty());
  TBook book;
  LoadBytes(book, fuzzinput::Assemble(input.data() + 1, input.size() - 1));
  EXPECT_EQ(book.Header.Title, "The Walk");
  EXPECT_EQ(book.PageCount(), 6);
  EXPECT_EQ(book.Tables.Images.size(), spec.Images.size());
  EXPECT_EQ(book.Tables.Anchors.size(), 4u);
  EXPECT_EQ(book.Tables.Styles.Count(), 9);
  book.SetPage(3);
  EXPECT_EQ(book.CurrentPage().Lines.size(), 4u);
}

}  // namespace
