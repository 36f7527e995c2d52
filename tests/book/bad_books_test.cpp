// Bad books: a book that cannot be used fails with a BookError that names
// the part and where it is; a page that cannot be read shows empty; the
// generated malformed books each load or fail cleanly.
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/book/corpus.h"
#include "tests/book/draw_book.h"
#include "tests/book/loader_helpers.h"

namespace {

std::string LoadError(const std::vector<uint8_t>& bytes,
                      const TLoadLimits& limits = TLoadLimits()) {
  TBook book;
  try {
    LoadBytes(book, bytes, limits);
  } catch (const BookError& e) {
    return e.what();
  }
  return "(loaded)";
}

std::vector<uint8_t> Small() { return WriteBook(MakeSmallBook(3)); }

// The change is made on the book's separate parts. Edits to plain fields such as Images or Pages
// need pack left true, so that they are compressed into well-formed chunks and only their content
// is wrong. Rows that swap in a finished chunk or record pass false, so that it is written as it
// stands.
template <typename Change>
std::vector<uint8_t> WithParts(Change change, bool pack = true) {
  TBookParts parts = TBookParts::From(MakeSmallBook(3));
  change(parts);
  if (pack) parts.Pack();
  return parts.Write();
}

struct BadCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  std::vector<const char*> Says;  // all of these appear in the message
  // The default lets a row leave the limits out; only rows that test a limit give one.
  TLoadLimits Limits = TLoadLimits();
};

class BadBookTest : public LoaderTest {};

// A block stream whose Size() was raised past its block: the chunks are read
// in place only within the block, never past it (a guard page follows the
// block here, so a read beyond it would end the test).
TEST_F(BadBookTest, ChunksReadInPlaceStayInsideTheRealBlock) {
  BookOffsets at;
  const std::vector<uint8_t> good = WriteBook(MakeSmallBook(3), &at);
  const size_t cut = at.Styles + 12;  // inside the styles chunk's data
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t room = (cut + page - 1) / page * page;
  void* map =
      mmap(nullptr, room + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<uint8_t*>(map) + room, page, PROT_NONE), 0);
  uint8_t* block = static_cast<uint8_t*>(map) + room - cut;  // ends at the guard page
  std::copy(good.begin(), good.begin() + static_cast<long>(cut), block);
  auto source =
      std::make_unique<TPtrFile>(static_cast<const void*>(block), static_cast<int32_t>(cut));
  source->SetSize(static_cast<int32_t>(good.size()) + 100000);
  TBook book;
  std::string message = "(loaded)";
  try {
    LoadBookFrom(book, std::move(source), {});
  } catch (const BookError& e) {
    message = e.what();
  }
  munmap(map, room + page);
  EXPECT_EQ(message.rfind("styles chunk at offset", 0), 0u) << message;
  EXPECT_NE(message.find("past the end of the book's block (" + std::to_string(cut) + " bytes)"),
            std::string::npos)
      << message;
}

TEST_F(BadBookTest, UnusableBooksNameThePartAndWhatIsWrong) {
  BookOffsets at;
  const std::vector<uint8_t> good = WriteBook(MakeSmallBook(3), &at);
  auto patched = [&](size_t offset, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    PokeU32At(bytes, offset, value);
    return bytes;
  };
  auto header = [](auto change) {
    BookSpec spec = MakeSmallBook(1);
    change(spec.Header);
    return WriteBook(spec);
  };
  TLoadLimits fewPictures;
  fewPictures.MaxPictures = 5;
  TLoadLimits littlePixelMemory;
  littlePixelMemory.MaxAllPictureBytes = 2000;
  TLoadLimits smallImagesChunk;
  smallImagesChunk.MaxImagesChunk = 1 << 20;

  const std::vector<uint8_t> tiny2k(good.begin(), good.begin() + 2048);
  std::vector<uint8_t> fourBillionPictures = WithParts([](TBookParts& p) {
    p.Images = {0xFF, 0xFF, 0xFF, 0xFF};  // and no records at all
  });

  BadCase cases[] = {
      {"empty", {}, {"header", "0 bytes long"}},
      {"short header",
       std::vector<uint8_t>(good.begin(), good.begin() + 1000),
       {"header", "1000 bytes"}},
      {"zero width", header([](auto& h) { h.BookWidth = 0; }), {"header", "book width 0"}},
      {"huge height", header([](auto& h) { h.BookHeight = 1 << 30; }), {"header", "book height"}},
      {"page area over the limit",
       header([](auto& h) {
         h.BookWidth = 4097;
         h.BookHeight = 4096;
       }),
       {"header", "page area of 4097 x 4096 pixels is larger than this reader shows (16777216"}},
      {"header only",
       std::vector<uint8_t>(good.begin(), good.begin() + 1603),
       {"images chunk at offset 1603", "length runs past the end"}},
      {"images length past end",
       patched(at.Images, 0x7FFFFFFF),
       {"images chunk at offset 1603", "length 2147483647 runs past the end of the book"}},
      {"cut inside the page index",
       tiny2k,
       {"page index at offset", "4 entries run past the end of the book (2048 bytes)"}},
      {"4 billion pictures",
       fourBillionPictures,
       {"images chunk at offset 1603", "4294967295 pictures"}},
      {"picture limit",
       good,
       {"images chunk at offset 1603", "11 pictures, more than the 5"},
       fewPictures},
      {"picture memory limit",
       good,
       {"picture 9 (byte ", "the pictures so far need more than 2000"},
       littlePixelMemory},
      {"picture packed length",
       WithParts([](TBookParts& p) { PokeU32At(p.Images, 9, 0x7FFFFFF0); }),
       {"picture 0 (byte 4 of the images chunk)", "packed length 2147483632"}},
      {"picture negative width",
       WithParts([](TBookParts& p) { PokeU32At(p.Images, 13, 0xFFFFFFFF); }),
       {"picture 0 (byte 4 of the images chunk)", "-1 x 9 is negative"}},
      {"picture too wide",
       WithParts([](TBookParts& p) { PokeU32At(p.Images, 13, 100000); }),
       {"picture 0", "larger than 16384"}},
      {"damaged picture stream",
       WithParts([](TBookParts& p) { p.Images.at(4 + 17 + 20) ^= 0x55; }),
       {"picture 0 (byte 4 of the images chunk)"}},
      {"images bomb",
       WithParts([](TBookParts& p) { p.ImagesChunk = BombChunk(size_t{64} << 20); }, false),
       {"images chunk at offset 1603"},
       smallImagesChunk},
      {"anchor count",
       WithParts([](TBookParts& p) { PokeU32At(p.Anchors, 0, 70000); }),
       {"anchors chunk at offset", "70000 anchors cannot fit"}},
      {"anchor count past data",
       WithParts([](TBookParts& p) { PokeU32At(p.Anchors, 0, 3); }),
       {"anchors chunk at offset", "3 anchors cannot fit"}},
      {"anchor name length",
       WithParts([](TBookParts& p) { PokeU32At(p.Anchors, 4, 0xFFFFFFF0); }),
       {"anchors chunk at offset", "anchor 0 (byte 4): its name runs past the end"}},
      {"anchors bomb",
       WithParts([](TBookParts& p) { p.AnchorsChunk = BombChunk(size_t{64} << 20); }, false),
       {"anchors chunk at offset"}},
      {"index count 0",
       WithParts([](TBookParts& p) { p.Pages.clear(); }),
       {"page index at offset", "count 0"}},
      {"only the closing entry",
       WithParts([](TBookParts& p) { p.Pages.erase(p.Pages.begin(), p.Pages.end() - 1); }),
       {"page index at offset", "no pages"}},
      {"index count past end",
       patched(at.PageIndex, 0x10000),
       {"page index at offset", "65536 entries run past the end"}},
      {"page offset outside",
       patched(at.PageIndex + 4, 0x7FFFFFFF),
       {"page index at offset", "page 0: record offset 2147483647 lies outside the book"}},
      {"page offset in header",
       patched(at.PageIndex + 8, 100),
       {"page index at offset", "page 1: record offset 100"}},
      {"closing offset outside",
       patched(at.PageIndex + 16, 0xFFFFFFFF),
       {"page index at offset", "closing entry: record offset 4294967295"}},
      {"closing record length",
       patched(at.Records.back() + 1, 0x7FFFFFFF),
       {"closing page record at offset", "length 2147483647 runs past the end"}},
      {"styles cut off",
       std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(at.Styles) + 10),
       {"styles chunk at offset "}},
      {"style count",
       WithParts([](TBookParts& p) { PokeU32At(p.Styles, 0, 1000); }),
       {"styles chunk at offset", "1000 styles cannot fit"}},
      {"style name length",
       WithParts([](TBookParts& p) { PokeU32At(p.Styles, 4, 0x7FFFFFFF); }),
       {"styles chunk at offset", "style 0 (byte 4) runs past the end"}},
      {"styles bomb",
       WithParts([](TBookParts& p) { p.StylesChunk = BombChunk(size_t{64} << 20); }, false),
       {"styles chunk at offset"}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string message = LoadError(c.Bytes, c.Limits);
    for (const char* says : c.Says) EXPECT_NE(message.find(says), std::string::npos) << message;
  }
}

TEST_F(BadBookTest, AFailedLoadLeavesNothingHalfRead) {
  TBook book;
  LoadBytes(book, Small());
  ASSERT_EQ(book.Tables.Styles.Count(), 7);
  std::vector<uint8_t> bad = WithParts([](TBookParts& p) { PokeU32At(p.Styles, 0, 1000); });
  EXPECT_THROW(LoadBytes(book, bad), BookError);
  EXPECT_TRUE(book.Pages.empty());
  EXPECT_EQ(book.Source, nullptr);
  EXPECT_TRUE(book.Tables.Images.empty());
  EXPECT_TRUE(book.Tables.Anchors.empty());
  EXPECT_EQ(book.Tables.Styles.Count(), 5);
  EXPECT_TRUE(book.CurrentPage().Lines.empty());
}

TEST_F(BadBookTest, AThrowingHeaderNotificationLeavesNothingHalfRead) {
  TBook book;
  // The exception comes from the caller's own callback, in the middle of the load. It has to reach
  // the caller, and the book must still end up without pages or source.
  EXPECT_THROW(LoadBookFrom(book, MemorySource(Small()), [] { throw std::runtime_error("no"); }),
               std::runtime_error);
  EXPECT_TRUE(book.Pages.empty());
  EXPECT_EQ(book.Source, nullptr);
}

TEST_F(BadBookTest, UnreadablePagesShowEmptyAndTheRestStaysUsable) {
  BookOffsets at;
  WriteBook(MakeSmallBook(3), &at);
  struct PageCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
  };
  std::vector<uint8_t> flipped = Small();
  flipped.at(at.Records[1] + 25) ^= 0x10;  // inside page 1's bzip2 stream
  std::vector<uint8_t> longRecord = Small();
  PokeU32At(longRecord, at.Records[1] + 1, 5);  // L smaller than the chunk inside
  const PageCase cases[] = {
      {"damaged stream", flipped},
      {"record length too small", longRecord},
      {"line count huge", WithParts([](TBookParts& p) { PokeU32At(p.Pages[1], 0, 0x40000000); })},
      {"item count huge",
       WithParts([](TBookParts& p) { PokeU32At(p.Pages[1], 4 + 25, 0xFFFFFFFF); })},
      {"payload cut short",
       WithParts([](TBookParts& p) { p.Pages[1].resize(p.Pages[1].size() - 3); })},
      {"empty payload", WithParts([](TBookParts& p) { p.Pages[1].clear(); })},
      {"bomb",
       WithParts([](TBookParts& p) { p.Records[1] = MakePageRecord(BombChunk(size_t{64} << 20)); },
                 false)},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBook book;
    ASSERT_NO_THROW(LoadBytes(book, c.Bytes));
    book.SetPage(1);
    EXPECT_TRUE(book.CurrentPage().Lines.empty());
    EXPECT_EQ(book.Pages[1]->Unloaded, 0);
    ASSERT_NE(book.NextPage(), nullptr);
    EXPECT_EQ(book.NextPage()->Lines.size(), 3u);
    book.SetPage(0);
    EXPECT_EQ(book.CurrentPage().Lines.size(), 3u);
  }
}

TEST_F(BadBookTest, LoadPageNeverThrows) {
  TMemFile empty;
  TPage page;
  page.Offset = 12345;
  // Set by hand so that the check below shows LoadPage clearing it even when there was nothing to
  // read.
  page.Unloaded = 1;
  EXPECT_NO_THROW(LoadPage(page, empty));
  EXPECT_EQ(page.Unloaded, 0);
  EXPECT_TRUE(page.Lines.empty());

  TMemFile source(Small());
  // The largest 32-bit offset: adding to it in 32 bits would wrap round to a small, valid-looking
  // position.
  page.Offset = 0xFFFFFFFF;
  EXPECT_NO_THROW(LoadPage(page, source));
  // The header takes 1603 bytes, so this is 97 bytes into the chunk, where no page record starts.
  page.Offset = 1700;  // somewhere inside the images chunk
  EXPECT_NO_THROW(LoadPage(page, source));
  EXPECT_TRUE(page.Lines.empty());
}

// Loads a book that may be damaged: it loads, then every page is asked for
// as the reader would, or it fails with a message naming a part.
void LoadOrFailCleanly(const std::string& name, const std::vector<uint8_t>& bytes) {
  SCOPED_TRACE(name);
  TBook book;
  try {
    LoadBytes(book, bytes);
  } catch (const BookError& e) {
    const std::string message = e.what();
    bool named = false;
    // The message has to begin with one of these names; a name found further along does not count.
    for (const char* part : {"header", "images chunk", "picture ", "anchors chunk", "page index",
                             "closing page record", "styles chunk"})
      named = named || message.rfind(part, 0) == 0;
    EXPECT_TRUE(named) << message;
    EXPECT_TRUE(book.Pages.empty());
    return;
  }
  // A load that succeeds has at least one page, since an index without pages is refused.
  ASSERT_FALSE(book.Pages.empty());
  // Damage inside a page record comes to light only here, when the page is asked for.
  DrawEveryPage(book);
}

TEST_F(BadBookTest, GeneratedMalformedBooksLoadOrFailCleanly) {
  for (const TNamedBook& bad : MalformedBooks()) LoadOrFailCleanly(bad.Name, bad.Bytes);
}

TEST_F(BadBookTest, GoodBooksDrawEveryPage) {
  for (const TNamedBook& good : GoodBooks()) {
    SCOPED_TRACE(good.Name);
    TBook book;
    LoadBytes(book, good.Bytes);
    DrawEveryPage(book);
    EXPECT_EQ(book.CurrentIndex(), book.PageCount() - 1);
  }
}

// Damaged books kept as files (for instance inputs the fuzzer once found).
TEST_F(BadBookTest, MalformedFolderLoadsOrFailsCleanly) {
  const std::string folder = std::string(QUILLET_SOURCE_DIR) + "/tests/book/malformed";
  DIR* dir = opendir(folder.c_str());
  if (!dir) GTEST_SKIP() << "no " << folder;
  int files = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() < 5 || name.substr(name.size() - 4) != ".bin") continue;
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    LoadOrFailCleanly(name, bytes);
    ++files;
  }
  closedir(dir);
  EXPECT_GT(files, 0);
}

}  // namespace
