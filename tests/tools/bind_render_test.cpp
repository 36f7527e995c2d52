// quillet-bind and quillet-render: a bound reader carries its book and shows
// it with no book.bin anywhere; renders are the reader's window.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <sys/stat.h>

#include "base/streams.h"
#include "book/book_model.h"
#include "book/book_source.h"
#include "book/carried_fonts.h"
#include "base/text.h"
#include "book/loader.h"
#include "tests/tools/tools_helpers.h"
#include "tools/bind/cover_icon.h"
#include "tools/bind/desktop_entry.h"
#include "tools/bookwriter/bookwriter.h"
#include "tools/make/typeset.h"
#include "tools/render/render.h"

namespace {

using namespace tooltest;

class BindRenderTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    WriteText(Path("small.qlt"), SmallSource());
    SmallPictures(Dir);
    Book = CompileBookFile(Path("small.qlt"));
    WriteBytes(Path("small.book"), Book);
  }
  std::vector<std::uint8_t> Book;
};

TEST_F(BindRenderTest, BoundReaderCarriesItsBookAndShowsItWithoutBookBin) {
  const TRun bind =
      RunTool("quillet-bind", {"small.book", "-o", "reader", "--reader", BareReader()});
  ASSERT_EQ(bind.Status, 0) << bind.Output;
  struct stat info {};
  ASSERT_EQ(stat(Path("reader").c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  EXPECT_TRUE(info.st_mode & S_IXOTH);

  // The book is found by the trailer, exactly as the reader finds its own.
  std::unique_ptr<TFile> bound = OpenBoundBook(Path("reader"));
  ASSERT_NE(bound, nullptr);
  ASSERT_EQ(bound->Size(), static_cast<std::int32_t>(Book.size()));
  std::vector<std::uint8_t> carried(Book.size());
  bound->Seek(0);
  bound->Read(carried.data(), static_cast<std::int32_t>(carried.size()));
  EXPECT_EQ(carried, Book);

  // Drawn from the bound program in a folder without any book file, the
  // pages are those of the book itself.
  std::filesystem::remove(Path("small.book"));
  ASSERT_FALSE(std::filesystem::exists(Path("book.bin")));
  const TRun fromProgram = RunTool("quillet-render", {"reader", "--page", "3", "-o", "bound.png"});
  ASSERT_EQ(fromProgram.Status, 0) << fromProgram.Output;
  WriteBytes(Path("elsewhere.book"), Book);
  const TRun fromBook =
      RunTool("quillet-render", {"elsewhere.book", "--page", "3", "-o", "book.png"});
  ASSERT_EQ(fromBook.Status, 0) << fromBook.Output;
  const TPng a = ReadPngFile(Path("bound.png")), b = ReadPngFile(Path("book.png"));
  EXPECT_EQ(a.Width, 680);
  EXPECT_FALSE(a.Pixels.empty());
  EXPECT_EQ(a.Pixels, b.Pixels);
}

// --desktop: besides the reader, a menu entry named by the book's title
// that starts the reader, and its icons, in the user's data folder; the entry
// passes the desktop's own validator (tests/sdl_reader matches it to the
// running reader's window).
TEST_F(BindRenderTest, DesktopPutsTheBookInTheApplicationMenu) {
  const TRun bind = RunTool(
      "quillet-bind", {"small.book", "-o", "my reader", "--reader", BareReader(), "--desktop"});
  ASSERT_EQ(bind.Status, 0) << bind.Output;
  const std::string entry = Path("data/applications/quillet-book-small-book.desktop");
  const std::string icon = Path("data/icons/hicolor/128x128/apps/quillet-book-small-book.png");
  // The entry, then the cover at each theme size up to its 450 pixels.
  std::string listed = entry + "\n";
  for (const char* size : {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
    listed += Path("data/icons/hicolor/") + size + "/apps/quillet-book-small-book.png\n";
  EXPECT_EQ(bind.Output, listed);
  std::ifstream in(entry);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\nName=Small Book\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nComment=By A. Tester\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=\"" + Path("my reader") + "\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=quillet-book-small-book\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nStartupWMClass=quillet-book-small-book\n"), std::string::npos) << text;
  const TPng png = ReadPngFile(icon);
  EXPECT_EQ(png.Width, 128);
  EXPECT_EQ(png.Height, 128);
  const std::string validator = "/usr/bin/desktop-file-validate";  // scripts/setup.sh installs it
  if (std::filesystem::exists(validator)) {
    const TRun valid = tooltest::Run({validator, entry}, Dir);
    EXPECT_EQ(valid.Status, 0) << valid.Output;
    EXPECT_EQ(valid.Output, "");
  }
  // Without --desktop nothing goes there.
  std::filesystem::remove_all(Path("data"));
  ASSERT_EQ(RunTool("quillet-bind", {"small.book", "-o", "plain", "--reader", BareReader()}).Status,
            0);
  EXPECT_FALSE(std::filesystem::exists(Path("data/applications")));
}

// Titles in code page 1252 become UTF-8 names; the command survives any
// path: quoted, with the characters special inside quotes escaped, % doubled
// and backslashes escaped once more for the entry's string rules.
TEST(DesktopEntry, NamesAndCommandsAreEscaped) {
  const std::string title =
      "\x93"
      "Caf"
      "\xE9"
      "\x94"
      " & Co.";
  EXPECT_EQ(DesktopId(title), "quillet-book-caf-co");
  EXPECT_EQ(DesktopId("\x93\x94"), "quillet-book-book");
  const std::string text =
      DesktopEntryText(title, "-", "/tmp/my \"books\"/$HOME 100%/r\\x", "/i.png");
  EXPECT_NE(text.find("\nName=\xE2\x80\x9C"
                      "Caf\xC3\xA9\xE2\x80\x9D & Co.\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Comment="), std::string::npos);  // the author "-" is no author
  EXPECT_NE(text.find("\nExec=\"/tmp/my \\\\\"books\\\\\"/\\\\$HOME 100%%/r\\\\\\\\x\"\n"),
            std::string::npos)
      << text;
  const std::string lines = DesktopEntryText("Two\nlines", "", "/r", "/i.png");
  EXPECT_NE(lines.find("\nName=Two\\nlines\n"), std::string::npos) << lines;
}

// The cover as a square icon: fitted with its aspect kept, centred, each
// pixel the mean of those under it, the rest transparent; sizes never blown
// up beyond the cover, but the smallest always made.
TEST(CoverIcon, FitsCentredAndAveragesThePixelsUnderEach) {
  const TCoverPicture wide{
      {0x000000, 0x0000FE, 0x00FF00, 0x00FF00, 0x000000, 0x0000FE, 0x00FF00, 0x00FF00}, 4, 2};
  EXPECT_EQ(SquareIcon(wide, 2), (std::vector<std::uint32_t>{0xFF00007Fu, 0xFF00FF00u, 0, 0}));
  const TCoverPicture tall{{0x102030, 0x102030, 0x102030}, 1, 3};
  EXPECT_EQ(SquareIcon(tall, 3),
            (std::vector<std::uint32_t>{0, 0xFF102030u, 0, 0, 0xFF102030u, 0, 0, 0xFF102030u, 0}));
  EXPECT_EQ(IconSizesFor(TCoverPicture{{}, 40, 30}), (std::vector<int>{16, 24, 32}));
  EXPECT_EQ(IconSizesFor(TCoverPicture{{}, 4, 2}), (std::vector<int>{16}));
  EXPECT_EQ(IconSizesFor(TCoverPicture{{}, 340, 450}).back(), 256);
}

TEST_F(BindRenderTest, BindingAgainReplacesTheBook) {
  WriteBytes(Path("other.book"), WriteBook(MakeSmallBook(2)));
  ASSERT_EQ(RunTool("quillet-bind", {"other.book", "-o", "first", "--reader", BareReader()}).Status,
            0);
  ASSERT_EQ(RunTool("quillet-bind", {"small.book", "-o", "second", "--reader", "first"}).Status, 0);
  const std::uintmax_t bare = std::filesystem::file_size(BareReader());
  const std::uintmax_t padded =
      (bare + BoundBookAlignment - 1) / BoundBookAlignment * BoundBookAlignment;
  // The book right after the padding, then the fonts it carries (if any)
  // up to the trailer: nothing of the first book is left.
  const std::vector<std::uint8_t> bytes = ReadBytes(Path("second"));
  const size_t tail = std::min(bytes.size(), size_t{BoundTrailerMaxSize});
  TBoundTrailer t;
  ASSERT_TRUE(ParseBoundTrailer(bytes.data() + bytes.size() - tail, tail, bytes.size(), t));
  EXPECT_EQ(t.Offset, padded);
  EXPECT_EQ(t.Length, Book.size());
  EXPECT_EQ(bytes.size(), padded + Book.size() + t.FontsLength + static_cast<size_t>(t.Size));
  std::unique_ptr<TFile> bound = OpenBoundBook(Path("second"));
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->Size(), static_cast<std::int32_t>(Book.size()));
}

// The faces the styles name travel with the book; one this machine does
// not have is a warning naming it, and the book is bound all the same.
TEST_F(BindRenderTest, BindCarriesTheFacesAndWarnsOfOneNotInstalled) {
  const TRun good =
      RunTool("quillet-bind", {"small.book", "-o", "reader", "--reader", BareReader()});
  ASSERT_EQ(good.Status, 0) << good.Output;
  EXPECT_EQ(good.Output.find("warning"), std::string::npos) << good.Output;
  const TRun check = RunTool("quillet-check", {"reader"});
  EXPECT_NE(check.Output.find("carried fonts: "), std::string::npos) << check.Output;
  EXPECT_NE(check.Output.find("\"Liberation Serif\" regular"), std::string::npos) << check.Output;
  EXPECT_NE(check.Output.find("\"Arial\" regular"), std::string::npos)
      << check.Output;  // the message window's

  std::string source = SmallSource();
  source.insert(source.find("---\n"), "font: Quillet Test Face Nowhere\n");
  WriteText(Path("missing.qlt"), source);
  WriteBytes(Path("missing.book"), CompileBookFile(Path("missing.qlt")));
  const TRun warned =
      RunTool("quillet-bind", {"missing.book", "-o", "other", "--reader", BareReader()});
  ASSERT_EQ(warned.Status, 0) << warned.Output;
  EXPECT_NE(
      warned.Output.find("quillet-bind: warning: font \"Quillet Test Face Nowhere\" regular is not "
                         "installed"),
      std::string::npos)
      << warned.Output;
  const TRun otherCheck = RunTool("quillet-check", {"other"});
  EXPECT_EQ(otherCheck.Output.find("Quillet Test Face Nowhere"), std::string::npos)
      << otherCheck.Output;
  EXPECT_NE(OpenBoundBook(Path("other")), nullptr);
}

// A fonts section that lists a face again and again, each repeat with
// other bytes: the first of each stands (the render is that of the reader
// quillet-bind wrote), the render never races the book's fonts arriving on
// another thread (ten runs, under the sanitizers in that tree), and the
// checker counts the repeats.
TEST_F(BindRenderTest, RepeatedCarriedFacesRenderAsTheFirstAndAreCounted) {
  ASSERT_EQ(
      RunTool("quillet-bind", {"small.book", "-o", "reader", "--reader", BareReader()}).Status, 0);
  const std::vector<std::uint8_t> bound = ReadBytes(Path("reader"));
  ASSERT_GT(bound.size(), 48u);
  auto u64 = [&](std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | bound[at + static_cast<std::size_t>(i)];
    return v;
  };
  const std::size_t trailer = bound.size() - 48;
  const std::uint64_t fontsAt = u64(trailer + 16), fontsLength = u64(trailer + 24);
  const std::vector<TCarriedFaceView> faces = ReadCarriedFonts(bound.data() + fontsAt, fontsLength);
  ASSERT_GE(faces.size(), 2u);
  TCarriedFonts fonts;
  for (const TCarriedFaceView& f : faces) {
    TCarriedFace face = f.Face;
    face.File = static_cast<std::uint32_t>(fonts.Files.size());
    fonts.Files.emplace_back(f.Data, f.Data + f.Size);
    fonts.Faces.push_back(face);
  }
  constexpr int Repeats = 300;
  for (int r = 0; r < Repeats; ++r) {
    TCarriedFace again = fonts.Faces[static_cast<std::size_t>(r) % faces.size()];
    again.File = (again.File + 1) % static_cast<std::uint32_t>(faces.size());  // other bytes
    if (r % 2) again.Family = UpperCaseAscii(again.Family);
    fonts.Faces.push_back(again);
  }
  BindBook(BareReader(), Book, WriteCarriedFonts(fonts), Path("repeated"));

  ASSERT_EQ(RunTool("quillet-render", {"reader", "--page", "1", "-o", "first.png"}).Status, 0);
  const TPng first = ReadPngFile(Path("first.png"));
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE(run);
    const TRun render = RunTool("quillet-render", {"repeated", "--page", "1", "-o", "again.png"});
    ASSERT_EQ(render.Status, 0) << render.Output;
    EXPECT_EQ(render.Output, "");
    EXPECT_EQ(ReadPngFile(Path("again.png")).Pixels, first.Pixels);
  }
  const TRun check = RunTool("quillet-check", {"repeated"});
  EXPECT_EQ(check.Status, 1) << check.Output;
  EXPECT_NE(check.Output.find("carried fonts: " + std::to_string(Repeats) +
                              " faces repeat a face listed before"),
            std::string::npos)
      << check.Output;
  EXPECT_EQ(RunTool("quillet-check", {"reader"}).Status, 0);

  // Thousands of faces of their own for a book of a few styles: more than
  // it could ask for.
  for (int f = 0; f < 5002; ++f) {
    TCarriedFace extra = fonts.Faces[0];
    extra.Family = "Face " + std::to_string(f);
    fonts.Faces.push_back(extra);
  }
  BindBook(BareReader(), Book, WriteCarriedFonts(fonts), Path("many"));
  const TRun many = RunTool("quillet-check", {"many"});
  EXPECT_EQ(many.Status, 1);
  EXPECT_NE(many.Output.find("faces, more than the book's"), std::string::npos)
      << many.Output.substr(0, 3000);
}

// Under a tight address-space limit a good book still renders: the threads
// are what the limit holds, not one per core. (Not in the sanitizer build,
// whose shadow memory no such limit holds.)
TEST_F(BindRenderTest, AGoodBookRendersUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not hold the sanitizers' shadow memory";
#endif
  const TRun run = tooltest::Run(
      {"/bin/sh", "-c", "ulimit -v 200000 && exec \"$0\" small.book --page 3 -o low.png",
       Tool("quillet-render")},
      Dir);
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(ReadPngFile(Path("low.png")).Width, 680);
}

TEST_F(BindRenderTest, BindRefusesWhatTheReaderCouldNotUse) {
  std::vector<std::uint8_t> broken = Book;
  broken.resize(2000);
  WriteBytes(Path("broken.book"), broken);
  TRun run = RunTool("quillet-bind", {"broken.book", "-o", "out", "--reader", BareReader()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Output.find("cannot open this book"), std::string::npos) << run.Output;
  EXPECT_FALSE(std::filesystem::exists(Path("out")));

  // The reader's limits, in the reader's words: a page area it refuses, a
  // page it would show empty.
  struct Refused {
    std::function<void(BookSpec&)> change;
    std::string says;
  } refused[] = {
      {[](BookSpec& b) { b.Header.BookWidth = 4097, b.Header.BookHeight = 4096; },
       "the reader cannot open this book: header: its page area of 4097 x 4096 pixels is larger "
       "than this reader shows (16777216 pixels at most)"},
      {[](BookSpec& b) { b.Pages[1] = OverLimitPage(); },
       "the reader shows page 1 empty: page record at offset"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.says);
    BookSpec spec = MakeSmallBook(3);
    r.change(spec);
    WriteBytes(Path("refused.book"), WriteBook(spec));
    run = RunTool("quillet-bind", {"refused.book", "-o", "out", "--reader", BareReader()});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Output.find(r.says), std::string::npos) << run.Output;
    EXPECT_FALSE(std::filesystem::exists(Path("out")));
  }

  WriteText(Path("not-a-program"), "#!/bin/sh\necho hello\n");
  run = RunTool("quillet-bind", {"small.book", "-o", "out", "--reader", "not-a-program"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Output.find("not an executable program"), std::string::npos) << run.Output;
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
  // The Linux reader is no reader for Windows.
  run = RunTool("quillet-bind",
                {"small.book", "-o", "out", "--for", "windows", "--reader", BareReader()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Output.find("not a Windows program"), std::string::npos) << run.Output;
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
  EXPECT_EQ(RunTool("quillet-bind", {"small.book"}).Status, 2);
  EXPECT_EQ(RunTool("quillet-bind", {"small.book", "-o", "out", "--for", "macos"}).Status, 2);
  EXPECT_EQ(
      RunTool("quillet-bind", {"small.book", "-o", "out", "--for", "windows", "--desktop"}).Status,
      2);
}

// A book the reader cannot open: the renderer says why and leaves no
// scratch folder behind.
TEST_F(BindRenderTest, ARefusedRenderLeavesNothingBehind) {
  std::vector<std::uint8_t> broken = Book;
  broken.resize(2000);
  WriteBytes(Path("broken.book"), broken);
  const TRun run = RunTool("quillet-render", {"broken.book", "-o", "out.png"});
  EXPECT_EQ(run.Status, 1);
  // Named once, not once by the tool and again by the reader's reason.
  EXPECT_EQ(run.Output.rfind("quillet-render: broken.book: ", 0), 0u) << run.Output;
  EXPECT_EQ(run.Output.find("broken.book", 17), std::string::npos) << run.Output;
  EXPECT_TRUE(std::filesystem::is_empty(Path("tmp")));
  EXPECT_FALSE(std::filesystem::exists(Path("out.png")));
}

// Gives picture i of spec a record whose bzip2 stream is damaged.
void DamagePicture(BookSpec& spec, std::size_t i) {
  std::vector<std::uint8_t> record = EncodeImageRecord(spec.Images[i]);
  ASSERT_GT(record.size(), 40u);
  record[record.size() - 12] ^= 0x55;  // inside the picture's bzip2 stream
  std::promise<std::vector<std::uint8_t>> made;
  made.set_value(record);
  spec.Images[i].Encoded = made.get_future().share();
}

// What the reader's own loader says of a book: "" when it loads.
std::string LoaderVerdict(const std::vector<std::uint8_t>& bytes) {
  try {
    TBook book;
    LoadBookFrom(book, std::make_unique<TMemFile>(bytes), {});
  } catch (const BookError& e) {
    return e.what();
  }
  return "";
}

// The renderer loads the book while it sets itself up, its pictures on
// every core, the largest first; a damaged picture is still refused before
// anything is written, with the loader's own message naming the first
// damaged picture in the book's order, however many threads decode them.
TEST_F(BindRenderTest, ADamagedPictureIsRefusedWithTheLoadersWordsOnAnyNumberOfThreads) {
  BookSpec spec = MakeSmallBook(3);
  // A small digit early in the chunk and the word picture, the longest
  // stream, which is decoded first.
  for (std::size_t i : {std::size_t{2}, std::size_t{10}}) DamagePicture(spec, i);
  const std::vector<std::uint8_t> bytes = WriteBook(spec);
  WriteBytes(Path("damaged.book"), bytes);
  const std::string expected = LoaderVerdict(bytes);
  ASSERT_EQ(expected.rfind("picture 2 (", 0), 0u) << expected;
  for (const char* threads : {"1", "2", "16"}) {
    const TRun run = tooltest::Run({"/usr/bin/env", "QUILLET_THREADS=" + std::string(threads),
                                    Tool("quillet-render"), "damaged.book", "-o", "out.png"},
                                   Dir);
    EXPECT_EQ(run.Status, 1) << threads << " threads";
    EXPECT_EQ(run.Output, "quillet-render: damaged.book: " + expected + "\n")
        << threads << " threads";
    EXPECT_FALSE(std::filesystem::exists(Path("out.png"))) << threads << " threads";
  }
  EXPECT_TRUE(std::filesystem::is_empty(Path("tmp")));
}

// One view is drawn while the rest of the book's pictures are still being
// decoded: a damaged picture that only a later page shows still refuses the
// book, with the loader's words and no file, and it is named even when a
// picture of the view drawn, later in the book, is damaged too, or the
// styles chunk after the pictures.
TEST_F(BindRenderTest, APictureOutsideTheViewStillRefusesTheBook) {
  enum { OutsideOnly, ViewToo, StylesToo };
  for (const int variant : {OutsideOnly, ViewToo, StylesToo}) {
    SCOPED_TRACE(variant);
    const bool viewDamaged = variant == ViewToo;
    BookSpec spec = MakeSmallBook(8);
    ImageSpec late = ImageSpec::Solid(30, 12, 0x00336699, 10);
    spec.Images.insert(spec.Images.begin() + 11, late);  // 11: only page 7 shows it
    ImageSpec cover = ImageSpec::Solid(25, 12, 0x00996633, 10);
    spec.Images.push_back(cover);  // 12: only page 0 shows it
    spec.Pages[7].Lines.push_back(ImageLine(spec, {11}, 6));
    spec.Pages[0].Lines.push_back(ImageLine(spec, {12}, 6));
    DamagePicture(spec, 11);
    if (viewDamaged) DamagePicture(spec, 12);
    std::vector<std::uint8_t> bytes = WriteBook(spec);
    if (variant == StylesToo) bytes[bytes.size() - 12] ^= 0x55;  // the styles chunk ends the book
    WriteBytes(Path("late.book"), bytes);
    const std::string expected = LoaderVerdict(bytes);
    ASSERT_EQ(expected.rfind("picture 11 (", 0), 0u) << expected;
    for (const char* threads : {"1", "16"}) {
      const TRun run =
          tooltest::Run({"/usr/bin/env", "QUILLET_THREADS=" + std::string(threads),
                         Tool("quillet-render"), "late.book", "--page", "0", "-o", "out.png"},
                        Dir);
      EXPECT_EQ(run.Status, 1) << threads << " threads";
      EXPECT_EQ(run.Output, "quillet-render: late.book: " + expected + "\n")
          << threads << " threads";
      EXPECT_FALSE(std::filesystem::exists(Path("out.png"))) << threads << " threads";
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(Path("tmp")));
}

// The same view gives the same file whatever the number of threads that
// decoded the pictures and deflated the strips.
TEST_F(BindRenderTest, TheSameViewGivesTheSameFileOnAnyNumberOfThreads) {
  std::vector<std::vector<std::uint8_t>> files;
  for (const char* threads : {"1", "2", "3", "16"}) {
    const std::string out = Path(std::string("view-") + threads + ".png");
    const TRun run = tooltest::Run({"/usr/bin/env", "QUILLET_THREADS=" + std::string(threads),
                                    Tool("quillet-render"), SampleBook(), "--page", "5", "-o", out},
                                   Dir);
    ASSERT_EQ(run.Status, 0) << run.Output;
    files.push_back(ReadBytes(out));
    ASSERT_GT(files.back().size(), 1000u);
    EXPECT_EQ(files.back(), files.front()) << threads << " threads";
  }
}

TEST_F(BindRenderTest, RenderShowsEachViewAsTheWindowDoes) {
  TBookRenderer renderer(Path("small.book"));
  const std::vector<int> starts = renderer.ViewStarts();
  ASSERT_GE(renderer.PageCount(), 5);
  ASSERT_GE(starts.size(), 3u);
  EXPECT_EQ(starts[0], 0);
  EXPECT_EQ(starts[1], 1);
  EXPECT_EQ(starts[2], 3);

  const TRenderedView cover = renderer.Render(0);
  EXPECT_EQ(cover.Width, 340);
  EXPECT_EQ(cover.Pages, 1);
  const TRenderedView first = renderer.Render(1);
  const TRenderedView same = renderer.Render(2);  // the right page of the same spread
  EXPECT_EQ(first.Width, 680);
  EXPECT_EQ(same.FirstPage, 1);
  EXPECT_EQ(first.Pixels, same.Pixels);
  const TRenderedView third = renderer.Render(3);
  EXPECT_EQ(third.Name(), "pages-003-004");

  // The frame, and the spine in its colour down a spread.
  auto at = [](const TRenderedView& v, int x, int y) {
    return v.Pixels[size_t(y) * size_t(v.Width) + size_t(x)];
  };
  EXPECT_EQ(at(third, 0, 0), 0u);
  EXPECT_EQ(at(third, 679, 449), 0u);
  EXPECT_EQ(at(third, 339, 200), 0x806040u);
  EXPECT_EQ(at(third, 340, 200), 0x806040u);
  // Page numbers from page 2 on: the spread 1-2 has none under its left
  // page, the spread 3-4 has a 3.
  auto inkNear = [&](const TRenderedView& v, int cx) {
    int ink = 0;
    for (int y = 420; y < 440; ++y)
      for (int x = cx - 10; x < cx + 10; ++x) {
        const std::uint32_t p = at(v, x, y);
        ink += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 300 ? 1 : 0;
      }
    return ink;
  };
  EXPECT_EQ(inkNear(first, 170), 0);
  EXPECT_GT(inkNear(third, 170), 5);
  EXPECT_GT(inkNear(third, 510), 5);

  // The same view drawn again is the same picture.
  EXPECT_EQ(renderer.Render(3).Pixels, third.Pixels);
  EXPECT_THROW(renderer.Render(renderer.PageCount()), std::out_of_range);
}

TEST_F(BindRenderTest, RenderProgramWritesViewsAndASheet) {
  const TRun run =
      RunTool("quillet-render", {"small.book", "--all", "-o", "views", "--sheet", "sheet.png"});
  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_TRUE(std::filesystem::exists(Path("views/page-000.png")));
  EXPECT_TRUE(std::filesystem::exists(Path("views/pages-001-002.png")));
  const TPng sheet = ReadPngFile(Path("sheet.png"));
  EXPECT_EQ(sheet.ColourType, PNG_COLOR_TYPE_RGB);
  EXPECT_GT(sheet.Width, 340);
  // --page names its file after the page by default; a page the book does
  // not have is bad usage.
  EXPECT_EQ(RunTool("quillet-render", {"small.book", "--page", "2"}).Status, 0);
  EXPECT_TRUE(std::filesystem::exists(Path("page-2.png")));
  EXPECT_EQ(RunTool("quillet-render", {"small.book", "--page", "999"}).Status, 2);
  EXPECT_EQ(RunTool("quillet-render", {"small.book", "--page", "1", "--all"}).Status, 2);
  EXPECT_EQ(RunTool("quillet-render", {"missing.book"}).Status, 1);
}

}  // namespace

namespace {

// A page change puts back only what the page before drew: every view of the
// sample book must come out the same whichever view was shown before it,
// and as a reader that has shown nothing else draws it.
TEST(RenderOrder, EveryViewIsTheSameWhateverCameBefore) {
  std::vector<TRenderedView> forward, backward;
  std::vector<int> starts;
  {
    TBookRenderer renderer(SampleBook());
    starts = renderer.ViewStarts();
    ASSERT_GE(starts.size(), 4u);
    for (int s : starts) forward.push_back(renderer.Render(s));
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
      backward.push_back(renderer.Render(*it));
    // Far jumps both ways, as links and the slider make them.
    for (std::size_t i = 0; i < starts.size(); i += 3) {
      const std::size_t j = starts.size() - 1 - i;
      ASSERT_EQ(renderer.Render(starts[j]).Pixels, forward[j].Pixels) << "view " << starts[j];
      ASSERT_EQ(renderer.Render(starts[i]).Pixels, forward[i].Pixels) << "view " << starts[i];
    }
  }
  for (std::size_t i = 0; i < starts.size(); ++i)
    ASSERT_EQ(forward[i].Pixels, backward[starts.size() - 1 - i].Pixels) << "view " << starts[i];
  const std::size_t late = starts.size() - 2;
  TBookRenderer fresh(SampleBook());
  EXPECT_EQ(fresh.Render(starts[late]).Pixels, forward[late].Pixels);
}

// quillet-render --page opens the reader at the view it draws: the window is
// built once, at that view's width, and shows what a reader that turned
// there shows (the cover, a page alone, a spread asked for by its right page,
// the last view; the opening page clamped to the book).
TEST(RenderOrder, AReaderOpenedAtAViewDrawsWhatTurningThereDraws) {
  std::vector<int> starts;
  std::vector<TRenderedView> turned;
  {
    TBookRenderer renderer(SampleBook());
    starts = renderer.ViewStarts();
    for (int s : starts) turned.push_back(renderer.Render(s));
  }
  ASSERT_GE(starts.size(), 4u);
  const std::size_t last = starts.size() - 1;
  const struct {
    int Open, Page;
    std::size_t View;
  } cases[] = {{0, 0, 0},
               {starts[1], starts[1], 1},
               {starts[3] + 1, starts[3] + 1, 3},
               {starts[last], starts[last], last},
               {1 << 30, starts[last], last}};
  for (const auto& c : cases) {
    TBookRenderer opened(SampleBook(), c.Open);
    const TRenderedView view = opened.Render(c.Page);
    EXPECT_EQ(view.FirstPage, turned[c.View].FirstPage) << "opened at " << c.Open;
    EXPECT_EQ(view.Width, turned[c.View].Width) << "opened at " << c.Open;
    EXPECT_EQ(view.Pixels, turned[c.View].Pixels) << "opened at " << c.Open;
  }
}

}  // namespace
