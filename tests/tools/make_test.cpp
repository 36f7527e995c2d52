// quillet-make: the layout the reader gets, determinism, errors in sources.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>

#include "base/streams.h"
#include "layout/anchors.h"
#include "book/book_model.h"
#include "book/loader.h"
#include "gfx/book_images.h"
#include "gfx/text_surface.h"
#include "styles/styles.h"
#include "layout/page_draw.h"
#include "layout/page_model.h"
#include "tests/tools/tools_helpers.h"
#include "tools/check/check.h"
#include "tools/make/typeset.h"
#include "tools/render/render.h"

namespace {

using namespace tooltest;

class MakeTest : public ScratchTest {
 protected:
  std::vector<std::uint8_t> CompileSmall(bool cover = true) {
    WriteText(Path("small.qlt"), SmallSource(cover));
    SmallPictures(Dir);
    return CompileBookFile(Path("small.qlt"));
  }

  // Loads bytes into a book with every page's lines read, measuring on a
  // page surface as the reader does.
  void Load(const std::vector<std::uint8_t>& bytes) {
    Bytes = bytes;
    Book = std::make_unique<TBook>();
    LoadBookFrom(*Book,
                 std::make_unique<TPtrFile>(Bytes.data(), static_cast<std::int32_t>(Bytes.size())),
                 nullptr);
    Surface = std::make_unique<TSurface>(Book->Header.BookWidth, Book->Header.BookHeight);
    for (auto& page : Book->Pages) LoadPage(*page, *Book->Source);
  }

  void TearDown() override {
    Surface.reset();
    if (Book) Book->Clear();
    ScratchTest::TearDown();
  }

  bool IsCoverLine(const TLine& line) const {
    return line.Items.size() == 1 && line.Items[0]->Code == 0 &&
           Kind(*line.Items[0], Book->Tables) == skChar;
  }

  std::vector<std::uint8_t> Bytes;
  std::unique_ptr<TBook> Book;
  std::unique_ptr<TSurface> Surface;
};

TEST_F(MakeTest, RoundTripMakeCheckRender) {
  const std::vector<std::uint8_t> book = CompileSmall();
  WriteBytes(Path("small.book"), book);
  const TCheckReport report = CheckBook(book);
  EXPECT_TRUE(report.Clean()) << FormatReport("small.book", report);

  // The programs agree with the library.
  const TRun make = RunTool("quillet-make", {Path("small.qlt"), "-o", Path("cli.book")});
  ASSERT_EQ(make.Status, 0) << make.Output;
  EXPECT_EQ(make.Output.find('\r'), std::string::npos) << "no progress bar into a pipe";
  // The summary: the figures of the setting.
  EXPECT_NE(make.Output.find("largest gap ratio"), std::string::npos) << make.Output;
  EXPECT_NE(make.Output.find("emptiest page"), std::string::npos) << make.Output;
  EXPECT_EQ(ReadBytes(Path("cli.book")), book);
  const TRun check = RunTool("quillet-check", {Path("cli.book")});
  EXPECT_EQ(check.Status, 0) << check.Output;
  EXPECT_NE(check.Output.find("clean"), std::string::npos);
  const TRun render = RunTool("quillet-render", {Path("cli.book"), "--all", "-o", Path("views")});
  ASSERT_EQ(render.Status, 0) << render.Output;

  // The cover alone at half width, then spreads at full width.
  const TPng cover = ReadPngFile(Path("views/page-000.png"));
  ASSERT_EQ(cover.ColourType, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(cover.BitDepth, 8);
  EXPECT_EQ(cover.Width, 340);
  EXPECT_EQ(cover.Height, 450);
  // The cover picture fills the page (inside the window's black frame).
  EXPECT_EQ(cover.Pixels[size_t(100) * 340 + 200], 0x00C86440u);
  const TPng spread = ReadPngFile(Path("views/pages-001-002.png"));
  EXPECT_EQ(spread.Width, 680);
  EXPECT_EQ(spread.Height, 450);
}

TEST_F(MakeTest, SameSourceGivesTheSameBytes) {
  const std::vector<std::uint8_t> first = CompileSmall();
  const std::vector<std::uint8_t> second = CompileBookFile(Path("small.qlt"));
  EXPECT_EQ(first, second);
  // And from two separate runs of the program.
  ASSERT_EQ(RunTool("quillet-make", {"small.qlt", "-o", "a.book"}).Status, 0);
  ASSERT_EQ(RunTool("quillet-make", {"small.qlt", "-o", "b.book"}).Status, 0);
  EXPECT_EQ(ReadBytes(Path("a.book")), ReadBytes(Path("b.book")));
  EXPECT_EQ(ReadBytes(Path("a.book")), first);
}

// The compiler compresses word pictures while it sets the book, and a
// book without page references, set only once, lets each block's text go
// once its lines are made: the bytes must be those of setting the whole
// document first and writing everything afterwards.
TEST_F(MakeTest, PicturesCompressedAndTextLetGoWhileSettingGiveTheSameBytes) {
  CompileSmall();  // the pictures
  std::string once = SmallSource();
  for (size_t at; (at = once.find("{page:")) != std::string::npos;)
    once.replace(at, once.find('}', at) + 1 - at, "12");
  for (const std::string& source : {SmallSource(), once}) {
    SCOPED_TRACE(source == once ? "set once" : "set again for its page numbers");
    const std::vector<std::uint8_t> early = CompileBookText(source, "small.qlt", Dir);
    const BookSpec book = TypesetBook(ParseSource(source, "small.qlt", Dir));
    EXPECT_EQ(WriteBook(book, nullptr, CompilerStreams), early);
  }
}

// Every line measured with the reader's own code: no line is wider than its
// column, justified lines end exactly at the column's edge once the reader
// has spread their spaces, and heights agree with the items.
TEST_F(MakeTest, LinesFitTheColumnAndJustifiedLinesEndAtItsEdge) {
  Load(CompileSmall());
  const int column = Book->ColumnWidth();
  int justified = 0, lines = 0;
  for (size_t p = 0; p < Book->Pages.size(); ++p) {
    int y = Book->Header.TopMargin;
    for (auto& line : Book->Pages[p]->Lines) {
      SCOPED_TRACE("page " + std::to_string(p) + " line at y " + std::to_string(y));
      if (IsCoverLine(*line)) continue;
      ++lines;
      const int stored = line->Width;
      line->CalcWidth(Book->Tables, Surface.get());
      EXPECT_EQ(line->Width, stored) << "stored width is the natural width";
      EXPECT_LE(line->OuterWidth(), column);
      EXPECT_EQ(line->Height, line->Ascent + line->Descent);
      for (auto& item : line->Items) {
        EXPECT_LE(ItemAscent(*item, Book->Tables, Surface.get()), line->Ascent);
        EXPECT_LE(ItemHeight(*item, Book->Tables, Surface.get()) -
                      ItemAscent(*item, Book->Tables, Surface.get()),
                  line->Descent);
      }
      // Lines stop above the bottom margin, as DrawPageLines draws them.
      EXPECT_LT(y + line->Height, Book->Header.BookHeight - Book->Header.BottomMargin);
      y += line->Height;
      if (line->Align != laJustify) continue;
      const bool hasSpace =
          std::any_of(line->Items.begin(), line->Items.end() - 1,
                      [&](const auto& i) { return IsChar(*i, Book->Tables, 32); });
      if (!hasSpace) continue;
      ++justified;
      SpreadSpaces(line->Items, column - line->Width - line->LeftIndent - line->RightIndent,
                   Book->Tables, Surface.get());
      int pen = line->LeftIndent;
      for (auto& item : line->Items)
        pen += ItemWidth(*item, Book->Tables, Surface.get()) - ItemOverhang(*item, Book->Tables);
      EXPECT_EQ(pen, column - line->RightIndent);
    }
  }
  EXPECT_GT(lines, 40);
  EXPECT_GT(justified, 20);
}

// Every anchor points at the page it was set on, and every page reference
// names its anchor; the reader draws the anchor's page there.
TEST_F(MakeTest, PageReferencesShowThePagesOfTheirAnchors) {
  Load(CompileSmall());
  std::map<std::string, int> page;
  for (const TAnchor& a : Book->Tables.Anchors) page[a.Name] = a.Page;
  EXPECT_EQ(page["contents"], 1);  // page 0 is the cover
  EXPECT_EQ(page["one"], 2);       // after the break
  EXPECT_GT(page["two"], page["one"]);
  EXPECT_EQ(page["three"], Book->PageCount() - 1);  // the last page, after a break

  // The contents lines end in the page numbers of "one", "two", "three":
  // pictures linked to their anchors, the digits ending at the column's
  // right edge like the text beside them.
  std::vector<std::string> refs;
  for (auto& line : Book->Pages[1]->Lines)
    if (!line->Items.empty() && Kind(*line->Items.back(), Book->Tables) == skGif) {
      const std::string& link = Book->Tables.Styles.Get(line->Items.back()->Style)->Link;
      if (!link.empty() && link[0] == '#' && link != "#contents") refs.push_back(link.substr(1));
    }
  EXPECT_EQ(refs, (std::vector<std::string>{"one", "two", "three"}));

  int y = Book->Header.TopMargin;
  TLine* entry = nullptr;
  int entryTop = 0;
  for (auto& line : Book->Pages[1]->Lines) {
    if (!entry && !line->Items.empty() &&
        Book->Tables.Styles.Get(line->Items.back()->Style)->Link == "#one") {
      entry = line.get();
      entryTop = y;
    }
    y += line->Height;
  }
  ASSERT_NE(entry, nullptr);
  const int edge = Book->Header.LeftMargin + Book->ColumnWidth();  // one past the last column
  WriteBytes(Path("small.book"), Bytes);
  TBookRenderer renderer(Path("small.book"));
  const TRenderedView view = renderer.Render(1);
  // The ink of the number: its right end within a pixel of the edge.
  int right = -1;
  for (int yy = entryTop; yy < entryTop + entry->Height; ++yy)
    for (int xx = edge - 40; xx < edge + 10; ++xx) {
      const std::uint32_t px = view.Pixels[size_t(yy) * size_t(view.Width) + size_t(xx)];
      const int luma = int((px >> 16) & 0xFF) + int((px >> 8) & 0xFF) + int(px & 0xFF);
      if (luma < 3 * 128) right = std::max(right, xx);
    }
  ASSERT_GE(right, 0) << "no number drawn";
  EXPECT_GE(right, edge - 2);
  EXPECT_LT(right, edge);
  // The line's items end exactly at the edge.
  entry->CalcWidth(Book->Tables, Surface.get());
  EXPECT_EQ(entry->LeftIndent + entry->Width, Book->ColumnWidth());
}

TEST_F(MakeTest, StylesNeverCollapseAndPicturesAreSharedAndInRange) {
  const std::vector<std::uint8_t> bytes = CompileSmall();
  const BookSpec spec = TypesetBook(ParseSourceFile(Path("small.qlt")));
  Load(bytes);
  // Loading appended every record: positions are record positions.
  EXPECT_EQ(Book->Tables.Styles.Count(), static_cast<int>(spec.Styles.size()));
  for (size_t i = PresetCount; i < spec.Styles.size(); ++i) {
    ASSERT_NE(Book->Tables.Styles.Get(static_cast<int>(i)), nullptr);
    EXPECT_EQ(Book->Tables.Styles.Get(static_cast<int>(i))->Link, spec.Styles[i].Link);
    EXPECT_EQ(Book->Tables.Styles.Get(static_cast<int>(i))->Kind, spec.Styles[i].Kind);
  }
  EXPECT_EQ(Book->Tables.Styles.KindOf(BodyStyle), skSpace);
  // "again" and "the" occur many times; each distinct word is one picture.
  std::map<std::uint16_t, int> uses;
  for (const PageSpec& p : spec.Pages)
    for (const LineSpec& l : p.Lines)
      for (const ItemSpec& i : l.Items)
        if (i.Style == GlyphStyle) uses[i.Code]++;
  int shared = 0;
  for (const auto& [code, n] : uses) shared += n > 10 ? 1 : 0;
  EXPECT_GE(shared, 5);
  // Header: digits, background, transparent colour in stored order.
  EXPECT_EQ(spec.Header.FirstDigitImage, FirstDigitPicture);
  EXPECT_EQ(spec.Header.BackgroundImage, 11);
  EXPECT_EQ(spec.Header.ImageTransparentColor, (std::array<std::uint8_t, 3>{0xD8, 0xE8, 0xF0}));
  EXPECT_EQ(spec.Header.ShowSpine, 1);
  EXPECT_EQ(spec.Header.SpineColor, 0x806040u);
  // Digit pictures are text on the transparent colour.
  const ImageSpec& zero = spec.Images[FirstDigitPicture];
  EXPECT_EQ(zero.Pixels.front(), 0x00F0E8D8u);
}

TEST_F(MakeTest, WithoutACoverImageZeroIsUnused) {
  const BookSpec spec = [&] {
    WriteText(Path("small.qlt"), SmallSource(false));
    SmallPictures(Dir);
    return TypesetBook(ParseSourceFile(Path("small.qlt")));
  }();
  for (const PageSpec& p : spec.Pages)
    for (const LineSpec& l : p.Lines)
      for (const ItemSpec& i : l.Items)
        if (i.Style == PictureStyle || i.Style == GlyphStyle) {
          EXPECT_NE(i.Code, CoverImage);
        }
  EXPECT_EQ(spec.Images[CoverImage].Width, 1);
}

struct TBadSource {
  const char* Name;
  std::string Body;     // after the header
  std::string Header;   // extra header lines
  int Line;             // where the error is reported
  const char* Message;  // part of the message
};

class MakeErrorTest : public MakeTest, public ::testing::WithParamInterface<TBadSource> {};

TEST_P(MakeErrorTest, ReportsFileAndLineAndFails) {
  const TBadSource& c = GetParam();
  SmallPictures(Dir);
  WriteText(Path("bad.qlt"), "title: Bad\n" + c.Header + "---\n" + c.Body);
  const TRun run = RunTool("quillet-make", {"bad.qlt", "-o", "bad.book"});
  EXPECT_EQ(run.Status, 1) << run.Output;
  EXPECT_NE(run.Output.find("bad.qlt:" + std::to_string(c.Line) + ": "), std::string::npos)
      << run.Output;
  EXPECT_NE(run.Output.find(c.Message), std::string::npos) << run.Output;
  EXPECT_FALSE(std::filesystem::exists(Path("bad.book")));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MakeErrorTest,
    ::testing::Values(
        TBadSource{"LinkToNoAnchor", "Text.\n\nA [link](#nowhere) here.\n", "", 5,
                   "leads to no anchor"},
        TBadSource{"PageRefToNoAnchor", "See {page:gone}.\n", "", 3, "no anchor \"gone\""},
        TBadSource{"OutsideScheme", "A [link](ftp://host/file) here.\n", "", 3,
                   "http, https or mailto"},
        TBadSource{"OutsideFile", "A [link](file:///etc/passwd) here.\n", "", 3,
                   "http, https or mailto"},
        TBadSource{"OutsideLinkOfAMegabyte",
                   "A [link](https://x.example/" + std::string(1 << 20, 'a') + ") here.\n", "", 3,
                   "is longer than 4096 bytes"},
        TBadSource{"OutsideLinkWithASpace", "A [link](<https://x.example/a b>) here.\n", "", 3,
                   "holds a space or a control character"},
        TBadSource{"DuplicateAnchor", "# A {#x}\n\n# B {#x}\n", "", 5, "set twice"},
        TBadSource{"UnclosedBold", "Some **bold\nwords.\n", "", 3, "not closed"},
        TBadSource{"UnknownCommand", "\\chapter One\n", "", 3, "unknown command"},
        TBadSource{"PictureTooWide", "![](cover.png)\n", "", 3, "pixels wide; the column is 290"},
        TBadSource{"MissingPicture", "![](none.png)\n", "", 3, "no file"},
        TBadSource{"PictureIsADevice", "![](/dev/zero)\n", "", 3, "/dev/zero is not a plain file"},
        TBadSource{"CoverIsADevice", "Text.\n", "cover: /dev/zero\n", 2,
                   "/dev/zero is not a plain file"},
        TBadSource{"NulInTheBody", std::string("Text \0 here.\n", 13), "", 3, "NUL byte"},
        TBadSource{"NulInTheHeader", "Text.\n", std::string("author: A\0B\n", 12), 2, "NUL byte"},
        TBadSource{"UnknownKey", "Text.\n", "colour: red\n", 2, "unknown header key"},
        TBadSource{"BadColour", "Text.\n", "transparent: white\n", 2, "#RRGGBB"},
        TBadSource{"NoColumn", "Text.\n", "margins: 400 25 300 35\n", 2, "geometry"},
        TBadSource{"CoverOfWrongSize", "Text.\n", "cover: picture.png\n", 2,
                   "the cover page is 340 x 450"},
        // The reader shows the header's texts with its own fonts.
        TBadSource{"TitleOutsideCp1252", "Text.\n", "title: Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\n",
                   2, "title: the text holds U+017C"},
        // A private-use character of the last plane: no font has it.
        TBadSource{"NoFontHasIt", "One.\n\nA \xF4\x8F\xBF\xBD here.\n", "", 5,
                   "U+10FFFD (script Zzzz), which no installed font has"},
        TBadSource{"BrokenUtf8", "Bad \xC3 text.\n", "", 3, "broken UTF-8"},
        TBadSource{
            "FillTooLong",
            "A very long entry with many many words that cannot fit \\fill {page:x}\n\n{#x}\n", "",
            3, "with \\fill"}),
    [](const ::testing::TestParamInfo<TBadSource>& info) { return std::string(info.param.Name); });

// A pipe named as a picture is refused at once (reading it would wait for
// a writer for ever), and the name is shown with its control bytes escaped.
TEST_F(MakeTest, APipeAsAPictureIsRefusedAndNamesAreShownEscaped) {
  SmallPictures(Dir);
  ASSERT_EQ(::mkfifo(Path("pipe.png").c_str(), 0600), 0);
  WriteText(Path("pipe.qlt"), "title: Pipe\n---\n![](pipe.png)\n");
  TRun run = RunTool("quillet-make", {"pipe.qlt", "-o", "pipe.book"});
  EXPECT_EQ(run.Status, 1) << run.Output;
  EXPECT_NE(run.Output.find("pipe.png is not a plain file"), std::string::npos) << run.Output;
  WriteText(Path("escape.qlt"), "title: Escape\ncover: a\x1b[2Jb.png\n---\nText.\n");
  run = RunTool("quillet-make", {"escape.qlt", "-o", "escape.book"});
  EXPECT_EQ(run.Status, 1) << run.Output;
  EXPECT_EQ(run.Output.find('\x1b'), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("a\\x1B[2Jb.png"), std::string::npos) << run.Output;
}

TEST_F(MakeTest, HeaderWithoutEndIsAnError) {
  WriteText(Path("open.qlt"), "title: Open\nauthor: Nobody\n");
  const TRun run = RunTool("quillet-make", {"open.qlt", "-o", "open.book"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Output.find("open.qlt:2: "), std::string::npos) << run.Output;
}

TEST_F(MakeTest, EveryProgramAnswersHelpVersionAndBadUsage) {
  struct Program {
    std::string name, path;
    bool startsWithoutArguments;  // the reader: no arguments is no usage error
  };
  const std::string app = std::string(QUILLET_BINARY_DIR) + "/app/";
  std::vector<Program> programs = {{"quillet-make", Tool("quillet-make"), false},
                                   {"quillet-check", Tool("quillet-check"), false},
                                   {"quillet-render", Tool("quillet-render"), false},
                                   {"quillet-bind", Tool("quillet-bind"), false},
                                   {"quillet-drive", app + "quillet-drive", false}};
  if (std::filesystem::exists(app + "quillet"))
    programs.push_back({"quillet", app + "quillet", true});
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    const TRun help = tooltest::Run({p.path, "--help"}, Dir);
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Output.rfind("usage: " + p.name + " ", 0), 0u) << help.Output;
    const TRun version = tooltest::Run({p.path, "--version"}, Dir);
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Output, p.name + " " QUILLET_VERSION "\n");
    if (!p.startsWithoutArguments) {
      EXPECT_EQ(tooltest::Run({p.path}, Dir).Status, 2);
    }
    EXPECT_EQ(tooltest::Run({p.path, "--no-such-option"}, Dir).Status, 2);
  }
}

}  // namespace
