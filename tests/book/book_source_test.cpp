// Where the book comes from: binding into an executable, the trailer, the
// in-place mapping, the order bound / book.bin / per-user file, the override,
// and that reading never creates or changes a file.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "book/book_source.h"
#include "tests/book/corpus.h"
#include "tests/book/loader_helpers.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  // The unnamed stream is closed at the end of this statement, so the bytes are in the file before
  // the caller goes on to read it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// The title is how the tests tell which of several possible sources a book came from.
std::vector<uint8_t> BookTitled(const std::string& title, int pages = 2) {
  BookSpec spec = MakeSmallBook(pages);
  spec.Header.Title = title;
  return WriteBook(spec);
}

// A scratch folder that is also the current directory, with HOME and
// XDG_DATA_HOME pointing into it; everything is put back afterwards.
class BookSourceTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    Dir = fs::path(::testing::TempDir()) / ("booksource-" + std::to_string(getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "home");
    OldDir = fs::current_path();
    fs::current_path(Dir);
    Save("HOME", OldHome);
    Save("XDG_DATA_HOME", OldData);
    setenv("HOME", (Dir / "home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    ClearBookOverride();
  }
  void TearDown() override {
    ClearBookOverride();
    Book.Clear();
    fs::current_path(OldDir);
    Restore("HOME", OldHome);
    Restore("XDG_DATA_HOME", OldData);
    fs::remove_all(Dir);
    LoaderTest::TearDown();
  }
  static void Save(const char* name, std::optional<std::string>& slot) {
    const char* v = std::getenv(name);
    if (v) slot = v;
  }
  static void Restore(const char* name, const std::optional<std::string>& slot) {
    if (slot)
      setenv(name, slot->c_str(), 1);
    else
      unsetenv(name);
  }

  // A small real program to bind books into.
  fs::path Reader() {
    const fs::path reader = Dir / "reader";
    // copy_file throws if the target exists, so a test can call Reader() only once and must use
    // Dir / "reader" after that.
    fs::copy_file("/bin/true", reader);
    return reader;
  }

  fs::path Dir, OldDir;
  std::optional<std::string> OldHome, OldData;
  TBook Book;
};

TEST_F(BookSourceTest, TrailerRoundTripAndDamage) {
  const std::vector<uint8_t> trailer = MakeBoundTrailer(8192, 1000);
  ASSERT_EQ(trailer.size(), size_t{BoundTrailerSize});
  TBoundTrailer t;
  // The numbers have to account for the whole file: 8192 bytes before the book, 1000 of book and
  // 32 of trailer. One byte less of book in the file size, as below, is an error.
  ASSERT_TRUE(ParseBoundTrailer(trailer.data(), 32, 8192 + 1000 + 32, t));
  EXPECT_EQ(t.Offset, 8192u);
  EXPECT_EQ(t.Length, 1000u);

  std::vector<uint8_t> plain(32, 0x41);
  // Without the magic the answer is a plain false, because an ordinary program is not a damaged
  // one.
  EXPECT_FALSE(ParseBoundTrailer(plain.data(), 32, 5000, t));  // nothing bound
  // The magic is there but the numbers do not describe the file.
  EXPECT_THROW(ParseBoundTrailer(trailer.data(), 32, 8192 + 999 + 32, t), BookError);
  EXPECT_THROW(ParseBoundTrailer(trailer.data(), 32, 100, t), BookError);
  // Offset plus length wraps past 64 bits to 3840, which would look like a place inside the
  // 4096-byte file.
  const std::vector<uint8_t> huge = MakeBoundTrailer(0xFFFFFFFFFFFFFF00ull, 0x1000);
  EXPECT_THROW(ParseBoundTrailer(huge.data(), 32, 4096, t), BookError);
  // Here 64 + 0 + 32 = 96 adds up, so the empty book is the only reason to refuse.
  const std::vector<uint8_t> empty = MakeBoundTrailer(64, 0);
  EXPECT_THROW(ParseBoundTrailer(empty.data(), 32, 96, t), BookError);
}

TEST_F(BookSourceTest, TrailerWithFontsRoundTripAndDamage) {
  // Book at 4096 (1000 bytes), fonts right after it (500 bytes), trailer.
  const uint64_t file = 4096 + 1000 + 500 + 48;
  TBoundTrailer t;
  const std::vector<uint8_t> good = MakeBoundTrailerV2(4096, 1000, 5096, 500);
  ASSERT_EQ(good.size(), size_t{BoundTrailerSizeV2});
  ASSERT_TRUE(ParseBoundTrailer(good.data(), 48, file, t));
  EXPECT_EQ(t.Offset, 4096u);
  EXPECT_EQ(t.Length, 1000u);
  EXPECT_EQ(t.FontsOffset, 5096u);
  EXPECT_EQ(t.FontsLength, 500u);
  EXPECT_EQ(t.Size, 48);
  // A v2 magic in a tail too short for its fields is no trailer at all.
  EXPECT_FALSE(ParseBoundTrailer(good.data() + 16, 32, file, t));
  struct Case {
    uint64_t offset, length, fontsOffset, fontsLength;
  };
  for (const Case c :
       {Case{4096, 999, 5096, 500},                             // a gap between book and fonts
        Case{4096, 1000, 5096, 499},                            // fonts stop short of the trailer
        Case{4096, 1000, 5097, 499}, Case{0, 1000, 5096, 500},  // the book does not reach the fonts
        Case{5096, 0, 5096, 500},                               // empty book
        Case{4096, 1000, ~0ull - 10, 500}, Case{4096, 1000, 5096, ~0ull - 10}}) {
    const std::vector<uint8_t> bad =
        MakeBoundTrailerV2(c.offset, c.length, c.fontsOffset, c.fontsLength);
    EXPECT_THROW(ParseBoundTrailer(bad.data(), 48, file, t), BookError)
        << c.offset << " " << c.length << " " << c.fontsOffset << " " << c.fontsLength;
  }
}

TEST_F(BookSourceTest, BindingAppendsTheBookAndKeepsTheProgramRunnable) {
  const fs::path reader = Reader();
  const std::vector<uint8_t> original = ReadFile(reader);
  const std::vector<uint8_t> book = BookTitled("Bound One");
  const fs::path bound = Dir / "bound-reader";
  BindBook(reader, book, bound);

  const std::vector<uint8_t> bytes = ReadFile(bound);
  ASSERT_GT(bytes.size(), original.size() + book.size());
  EXPECT_TRUE(std::equal(original.begin(), original.end(), bytes.begin()));
  TBoundTrailer t;
  // The trailer is the last 32 bytes of the file, and the full file size goes in as well so that
  // its numbers can be checked against it.
  ASSERT_TRUE(ParseBoundTrailer(bytes.data() + bytes.size() - 32, 32, bytes.size(), t));
  EXPECT_EQ(t.Offset % BoundBookAlignment, 0u);
  EXPECT_EQ(t.Length, book.size());
  EXPECT_TRUE(std::equal(book.begin(), book.end(), bytes.begin() + static_cast<long>(t.Offset)));

  EXPECT_TRUE((fs::status(bound).permissions() & fs::perms::owner_exec) != fs::perms::none);
  // Running the bound copy shows that the appended bytes do not stop the program from starting;
  // the copied program exits with 0.
  EXPECT_EQ(std::system((bound.string() + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(ReadFile(reader), original);  // the reader itself is untouched
}

TEST_F(BookSourceTest, TheBoundBookIsReadInPlaceFromTheMapping) {
  const fs::path bound = Dir / "bound-reader";
  BindBook(Reader(), BookTitled("Mapped"), bound);
  std::unique_ptr<TFile> source = OpenBoundBook(bound);
  ASSERT_NE(source, nullptr);
  auto* block = dynamic_cast<TPtrFile*>(source.get());
  ASSERT_NE(block, nullptr);  // a view of the mapping, not a copy in a TMemFile
  // The book's address in memory is aligned as well, not just its offset in the file.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block->Block) % BoundBookAlignment, 0u);
  LoadBookFrom(Book, std::move(source), {});
  EXPECT_EQ(Book.Header.Title, "Mapped");
  EXPECT_EQ(Book.CurrentPage().Lines.size(), 3u);
}

TEST_F(BookSourceTest, AnOverrideNamingABoundReaderTakesItsBook) {
  const fs::path bound = Dir / "bound-reader";
  BindBook(Reader(), BookTitled("Inside"), bound);
  SetBookOverride(bound.string());
  LoadBook(Book, {});
  EXPECT_EQ(Book.Header.Title, "Inside");
  EXPECT_NE(dynamic_cast<TPtrFile*>(Book.Source.get()), nullptr);  // mapped, as bound
}

TEST_F(BookSourceTest, BindingAgainReplacesTheBook) {
  const fs::path bound = Dir / "bound-reader";
  BindBook(Reader(), BookTitled("First", 5), bound);
  const auto once = fs::file_size(bound);
  // Input and output are the same file, so the old program and the new book have to be brought
  // together without losing either.
  BindBook(bound, BookTitled("Second"), bound);  // in place
  LoadBookFrom(Book, OpenBoundBook(bound), {});
  EXPECT_EQ(Book.Header.Title, "Second");
  EXPECT_EQ(Book.PageCount(), 2);
  // The second book has 2 pages against 5, so the file shrinks only if the first book was taken
  // out. The check after it makes sure that no work file stays behind.
  EXPECT_LT(fs::file_size(bound), once);  // not stacked on the first
  EXPECT_FALSE(fs::exists(bound.string() + ".binding"));
}

TEST_F(BookSourceTest, BindingRefusesWhatCannotWork) {
  EXPECT_THROW(BindBook(Reader(), {}, Dir / "out"), std::runtime_error);
  EXPECT_THROW(BindBook(Dir / "missing", BookTitled("x"), Dir / "out"), std::runtime_error);
  EXPECT_FALSE(fs::exists(Dir / "out"));
}

TEST_F(BookSourceTest, UnboundAndDamagedExecutables) {
  // Null means that no book is bound here, and it covers a missing file and a folder too. A
  // damaged trailer throws instead, as the end of this test shows.
  EXPECT_EQ(OpenBoundBook(Reader()), nullptr);
  EXPECT_EQ(OpenBoundBook(Dir / "missing"), nullptr);
  EXPECT_EQ(OpenBoundBook(Dir), nullptr);  // a folder

  const fs::path bound = Dir / "bound-reader";
  BindBook(Dir / "reader", BookTitled("x"), bound);
  std::vector<uint8_t> bytes = ReadFile(bound);
  // The trailer is 32 bytes long, so 24 from the end is its byte 8, where the length begins.
  PokeU32At(bytes, bytes.size() - 24, 0x7FFFFFFF);  // the length
  WriteFile(bound, bytes);
  EXPECT_THROW(OpenBoundBook(bound), BookError);
}

TEST_F(BookSourceTest, BookBinInTheCurrentDirectoryIsReadAndLeftAlone) {
  const std::vector<uint8_t> bytes = BookTitled("Loose");
  WriteFile("book.bin", bytes);
  fs::permissions("book.bin", fs::perms::owner_read);  // opening for writing would fail
  const auto stamp = fs::last_write_time("book.bin");
  LoadBook(Book, {});
  EXPECT_EQ(Book.Header.Title, "Loose");
  // Page 1 is read only now, so the file is still in use after LoadBook has returned.
  Book.SetPage(1);
  EXPECT_EQ(Book.CurrentPage().Lines.size(), 3u);
  Book.Clear();
  EXPECT_EQ(ReadFile("book.bin"), bytes);
  EXPECT_EQ(fs::last_write_time("book.bin"), stamp);
}

TEST_F(BookSourceTest, PerUserFallbackFile) {
  EXPECT_EQ(FallbackBookPath(), (Dir / "home/.local/share/quillet/book.bin").string());
  setenv("XDG_DATA_HOME", (Dir / "data").c_str(), 1);
  EXPECT_EQ(FallbackBookPath(), (Dir / "data/quillet/book.bin").string());
  // A relative XDG_DATA_HOME is ignored and the path under HOME is used, as if the variable were
  // not set.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(FallbackBookPath(), (Dir / "home/.local/share/quillet/book.bin").string());

  fs::create_directories(Dir / "home/.local/share/quillet");
  WriteFile(Dir / "home/.local/share/quillet/book.bin", BookTitled("Fallback"));
  LoadBook(Book, {});
  EXPECT_EQ(Book.Header.Title, "Fallback");

  WriteFile("book.bin", BookTitled("Here"));  // the current directory comes first
  LoadBook(Book, {});
  EXPECT_EQ(Book.Header.Title, "Here");
}

// A per-user folder whose name holds '?' or '*' names itself: a folder the
// characters would match as a pattern is not taken for it.
TEST_F(BookSourceTest, WildcardsInThePerUserFolderAreTakenLiterally) {
  fs::create_directories(Dir / "data/quillet");
  WriteFile(Dir / "data/quillet/book.bin", BookTitled("Matched"));
  // As patterns both names would match the existing "data" folder, whose book is titled "Matched".
  for (const char* folder : {"d?ta", "d*"}) {
    SCOPED_TRACE(folder);
    setenv("XDG_DATA_HOME", (Dir / folder).c_str(), 1);
    try {
      LoadBook(Book, {});
      FAIL() << "loaded " << Book.Header.Title;
    } catch (const BookError& e) {
      const std::string message = e.what();
      // The message has to say that the file is not there. "Cannot be opened" would mean that the
      // pattern had counted as an existing file.
      EXPECT_EQ(message.find("cannot be opened"), std::string::npos) << message;
      EXPECT_NE(message.find("there is no " + (Dir / folder / "quillet/book.bin").string()),
                std::string::npos)
          << message;
    }
  }
  // Now "data" and a folder really named "d?ta" both exist, and the title shows which one was
  // read.
  fs::create_directories(Dir / "d?ta/quillet");
  WriteFile(Dir / "d?ta/quillet/book.bin", BookTitled("Literal"));
  setenv("XDG_DATA_HOME", (Dir / "d?ta").c_str(), 1);
  LoadBook(Book, {});
  EXPECT_EQ(Book.Header.Title, "Literal");
}

TEST_F(BookSourceTest, NoBookAnywhereIsAnErrorAndCreatesNothing) {
  try {
    LoadBook(Book, {});
    FAIL() << "loaded a book from nowhere";
  } catch (const BookError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("no book"), std::string::npos) << message;
    EXPECT_NE(message.find("book.bin"), std::string::npos) << message;
  }
  // Looking for a book must not leave an empty file or a new folder behind.
  EXPECT_FALSE(fs::exists("book.bin"));
  EXPECT_FALSE(fs::exists(Dir / "home/.local"));
}

TEST_F(BookSourceTest, AnEmptyBookBinIsAnError) {
  WriteFile("book.bin", {});
  try {
    LoadBook(Book, {});
    FAIL() << "an empty file loaded";
  } catch (const BookError& e) {
    EXPECT_EQ(std::string(e.what()),
              "book.bin: header: the book is 0 bytes long, shorter than its 1603-byte header");
  }
  EXPECT_EQ(fs::file_size("book.bin"), 0u);
}

TEST_F(BookSourceTest, OverrideComesFirst) {
  WriteFile("book.bin", BookTitled("Here"));
  WriteFile("other.bin", BookTitled("Other"));
  SetBookOverride((Dir / "other.bin").string());
  LoadBook(Book, {});
  EXPECT_EQ(Book.Header.Title, "Other");

  std::vector<uint8_t> bytes = BookTitled("Bytes");
  SetBookOverrideBytes(bytes);
  LoadBook(Book, {});
  // The override changes while a book is loaded from the old bytes. Page 1 is read after that, so
  // the loaded book cannot depend on the override's storage.
  SetBookOverrideBytes(BookTitled("Later"));  // the loaded book keeps its bytes
  Book.SetPage(1);
  EXPECT_EQ(Book.CurrentPage().Lines.size(), 3u);
  EXPECT_EQ(Book.Header.Title, "Bytes");

  // A missing override is an error even though book.bin is there: the search does not move on to
  // the next source.
  SetBookOverride((Dir / "nowhere.bin").string());
  EXPECT_THROW(LoadBook(Book, {}), BookError);
  EXPECT_FALSE(fs::exists(Dir / "nowhere.bin"));

  ClearBookOverride();
  LoadBook(Book, {});
  EXPECT_EQ(Book.Header.Title, "Here");
}

// Runs a bound copy of this very test program, which then finds its own
// book through /proc/self/exe (see SelfBound.FindsItsOwnBook).
TEST_F(BookSourceTest, ARunningBoundProgramFindsItsOwnBook) {
  char self[4096];
  // readlink adds no closing zero, so one byte is kept free for it.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  const fs::path bound = Dir / "bound-tests";
  BindBook(self, BookTitled("Self Bound"), bound);
  // A decoy: the child process starts in this directory and would load this file if it did not
  // look for its bound book first.
  WriteFile("book.bin", BookTitled("Not This One"));
  // The variable both hands over the title and turns the other test on. Without it that test
  // skips, and the child would still exit with 0.
  const std::string command = "QUILLET_EXPECT_BOUND_TITLE='Self Bound' " + bound.string() +
                              " --gtest_filter=SelfBound.FindsItsOwnBook >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(SelfBound, FindsItsOwnBook) {
  const char* expected = std::getenv("QUILLET_EXPECT_BOUND_TITLE");
  if (!expected) GTEST_SKIP() << "runs inside a bound copy of this program only";
  TBook book;
  LoadBook(book, {});
  EXPECT_EQ(book.Header.Title, expected);
  book.Clear();
}

}  // namespace
