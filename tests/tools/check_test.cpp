// quillet-check: a folder of broken books, each problem found with its place;
// the sample book clean.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <utility>

#include "tests/tools/tools_helpers.h"
#include "book/loader.h"
#include "tools/bookwriter/bookwriter.h"
#include "tools/check/check.h"
#include "base/book_error.h"

namespace {

using namespace tooltest;

// Writes v into b at offset at, low byte first, so 0x7FFFFFF0 is stored as F0 FF FF 7F. The size
// of b never changes. An offset whose four bytes do not all fit makes b.at throw, so a wrong
// offset stops the test instead of writing past the buffer.
void PatchU32(std::vector<std::uint8_t>& b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + size_t(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}

// One broken book and the problem it must yield. Name also serves as the file name in the scratch
// folder. Where and What are fragments, and both have to occur in the same reported problem.
struct TBroken {
  std::string Name;
  std::function<std::vector<std::uint8_t>()> Make;
  std::string Where;  // part of the problem's place
  std::string What;   // part of the problem's text
};

// The writer's small book: clean, so every problem a test adds is its own.
BookSpec BaseBook() { return MakeSmallBook(3); }

// Applies the change to the spec before the book is written, so offsets and lengths are laid out
// around the fault. Cases that need a file at odds with its own layout patch the finished bytes
// instead.
std::vector<std::uint8_t> Written(const std::function<void(BookSpec&)>& change) {
  BookSpec book = BaseBook();
  change(book);
  return WriteBook(book);
}

std::vector<TBroken> BrokenBooks() {
  return {
      {"too-short",
       [] {
         auto b = WriteBook(BaseBook());
         b.resize(1000);
         return b;
       },
       "header", "shorter than the 1,603-byte header"},
      {"images-chunk-past-end",
       [] {
         auto b = WriteBook(BaseBook());
         PatchU32(b, 1603, 0x7FFFFFF0);
         return b;
       },
       "images chunk at offset 1,603", "runs past the end"},
      {"style-outside-table",
       [] { return Written([](BookSpec& b) { b.Pages[1].Lines[0].Items[0].Style = 99; }); },
       "page 1 line 0 item 0", "style 99 lies outside the style table (7 styles)"},
      {"picture-outside-list",
       [] { return Written([](BookSpec& b) {
              b.Pages[2].Lines[2].Items.push_back({500, 2});
            }); },
       "page 2 line 2 item 2", "picture 500 lies outside the picture list (11 pictures)"},
      {"page-ref-to-no-anchor",
       [] { return Written([](BookSpec& b) {
              b.Pages[0].Lines[0].Items.push_back({7, 4});
            }); },
       "page 0 line 0 item 2", "page reference to anchor 7; the book has 2 anchors"},
      {"anchor-past-last-page",
       [] { return Written([](BookSpec& b) {
              b.Anchors.push_back({"far", 57});
            }); },
       "anchor \"far\"", "points to page 57, outside the book's pages 0..2"},
      {"anchor-before-first-page",
       [] { return Written([](BookSpec& b) {
              b.Anchors.push_back({"neg", -1});
            }); },
       "anchor \"neg\"", "points to page -1"},
      {"link-to-no-anchor",
       [] {
         return Written(
             [](BookSpec& b) { b.Styles.push_back(StyleSpec::LinkedPicture("#nowhere")); });
       },
       "style 7 (link \"#nowhere\")", "no anchor is named \"nowhere\""},
      {"outside-link-scheme",
       [] {
         return Written([](BookSpec& b) {
           b.Styles.push_back(StyleSpec::LinkedPicture("javascript:alert(1)"));
         });
       },
       "style 7 (link \"javascript:alert(1)\")", "http, https or mailto"},
      {"outside-link-of-a-megabyte",
       [] {
         return Written([](BookSpec& b) {
           b.Styles.push_back(
               StyleSpec::LinkedPicture("https://a.example/" + std::string(1 << 20, 'x')));
         });
       },
       "style 7", "at most 4096 bytes long"},
      {"outside-link-with-a-space",
       [] {
         return Written([](BookSpec& b) {
           b.Styles.push_back(StyleSpec::LinkedPicture("https://a.example/x y"));
         });
       },
       "style 7", "a space or a control character"},
      {"outside-link-with-a-line-feed",
       [] {
         return Written([](BookSpec& b) {
           b.Styles.push_back(StyleSpec::LinkedPicture("https://a.example/\nx"));
         });
       },
       "style 7", "a space or a control character"},
      {"outside-link-with-a-nul",
       [] {
         return Written([](BookSpec& b) {
           b.Styles.push_back(StyleSpec::LinkedPicture(std::string("mailto:a@b\0c", 12)));
         });
       },
       "style 7", "a space or a control character"},
      {"styles-merge",
       [] {
         return Written([](BookSpec& b) {
           b.Styles.push_back(StyleSpec::TextStyle("ab", 12));
           b.Styles.push_back(StyleSpec::TextStyle("ba", 12));
         });
       },
       "style record 8", "merges it into style 7"},
      {"preset-copy-wrong",
       [] { return Written([](BookSpec& b) { b.Styles[2] = StyleSpec::TextStyle("Arial", 9); }); },
       "style record 2", "copies of the presets"},
      {"name-sum-wrong", [] { return Written([](BookSpec& b) { b.Styles[5].NameSum += 1; }); },
       "style record 5", "is not the sum"},
      {"page-offset-outside",
       [] {
         BookOffsets at;
         auto b = WriteBook(BaseBook(), &at);
         PatchU32(b, at.PageIndex + 4 + 4, 0x00FFFFFF);  // page 1
         return b;
       },
       "page 1 record at offset 16,777,215", "outside the book"},
      {"record-length-mismatch",
       [] {
         BookOffsets at;
         auto b = WriteBook(BaseBook(), &at);
         const size_t r = at.Records[0];
         const std::uint32_t l =
             std::uint32_t(b[r + 1]) | std::uint32_t(b[r + 2]) << 8 | std::uint32_t(b[r + 3]) << 16;
         PatchU32(b, r + 1, l - 2);
         return b;
       },
       "page 0 record", "holds a chunk"},
      {"pixels-wrong-length",
       [] {
         return Written([](BookSpec& b) {
           ImageSpec odd;
           odd.Width = 4;
           odd.Height = 4;
           odd.Pixels.assign(8, 0x00FF0000);
           b.Images.push_back(odd);
         });
       },
       "picture 11", "needs 64"},
      {"picture-size-negative",
       [] {
         return Written([](BookSpec& b) {
           ImageSpec odd;
           odd.Width = -5;
           odd.Height = 3;
           b.Images.push_back(odd);
         });
       },
       "picture 11", "size -5 x 3"},
      {"payload-trailing-bytes",
       [] {
         return Written([](BookSpec& b) {
           std::vector<std::uint8_t> payload = EncodePagePayload(b.Pages[1]);
           payload.insert(payload.end(), {1, 2, 3});
           b.Pages[1].RawPayload = payload;
         });
       },
       "page 1", "3 bytes after the last line"},
      {"line-count-does-not-fit",
       [] {
         return Written([](BookSpec& b) {
           std::vector<std::uint8_t> payload;
           PutU32(payload, 1000000000);
           b.Pages[2].RawPayload = payload;
         });
       },
       "page 2", "line count does not fit"},
      {"background-outside-list",
       [] { return Written([](BookSpec& b) { b.Header.BackgroundImage = 400; }); }, "header",
       "BackgroundImage 400 lies outside the picture list"},
      {"damaged-page-data",
       [] {
         BookOffsets at;
         auto b = WriteBook(BaseBook(), &at);
         for (size_t i = at.Records[2] + 5 + 4 + 10; i < at.Records[2] + 5 + 4 + 20; ++i)
           b[i] ^= 0x5A;
         return b;
       },
       "page 2 record", "cannot be read"},
      {"no-pages", [] { return Written([](BookSpec& b) { b.Pages.clear(); }); }, "page index",
       "no pages"},
      // The reader's limits, in the reader's words.
      {"page-area-over-the-limit",
       [] {
         return Written([](BookSpec& b) {
           b.Header.BookWidth = 4097;
           b.Header.BookHeight = 4096;
         });
       },
       "header",
       "its page area of 4097 x 4096 pixels is larger than this reader shows (16777216 pixels at "
       "most)"},
      {"page-unpacking-over-the-limit",
       [] { return Written([](BookSpec& b) { b.Pages[1] = OverLimitPage(); }); }, "loader",
       "the reader shows page 1 empty: page record at offset"},
      {"page-unpacking-over-the-limit-told",
       [] { return Written([](BookSpec& b) { b.Pages[1] = OverLimitPage(); }); }, "page 1 record",
       "expands beyond the limit of 4194304"},
  };
}

class CheckTest : public ScratchTest {};

// 65,536 pictures each claiming 4096 x 4096 pixels and holding none: a book
// of a few kilobytes that would have the checker decode a quarter of a
// terabyte.
std::vector<std::uint8_t> ClaimingPictures() {
  return Written([](BookSpec& b) {
    std::vector<std::uint8_t> record(17, 0);
    for (int i = 0; i < 2; ++i) PatchU32(record, 9 + 4 * size_t(i), 4096);
    std::promise<std::vector<std::uint8_t>> made;
    made.set_value(record);
    ImageSpec claim;
    claim.Width = claim.Height = 4096;
    claim.Encoded = made.get_future().share();
    b.Images.resize(65536, claim);
  });
}

// 1,048,576 pages, every index entry naming the first page's record.
std::vector<std::uint8_t> ManyPages() {
  BookOffsets at;
  const std::vector<std::uint8_t> small = WriteBook(BaseBook(), &at);
  constexpr std::uint32_t Pages = 1u << 20;
  const size_t oldEntries = at.Records.size(), grow = (Pages + 1 - oldEntries) * 4;
  std::vector<std::uint8_t> b(small.begin(), small.begin() + static_cast<long>(at.PageIndex));
  b.resize(b.size() + 4 + (size_t{Pages} + 1) * 4);
  PatchU32(b, at.PageIndex, Pages + 1);
  for (std::uint32_t i = 0; i <= Pages; ++i)
    PatchU32(b, at.PageIndex + 4 + 4 * size_t{i},
             static_cast<std::uint32_t>((i == Pages ? at.Records.back() : at.Records[0]) + grow));
  b.insert(b.end(), small.begin() + static_cast<long>(at.PageIndex + 4 + oldEntries * 4),
           small.end());
  return b;
}

// Under an address-space limit the checker gives a verdict, as the loader
// does, never an abort: memory that runs out is a problem naming the part
// and the machine's limit. (Not in the sanitizer build, whose shadow memory
// an address-space limit cannot hold.)
TEST_F(CheckTest, UnderAnAddressSpaceLimitTheVerdictIsAProblemNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not hold the sanitizers' shadow memory";
#endif
  WriteBytes(Path("pictures.book"), ClaimingPictures());
  WriteBytes(Path("pages.book"), ManyPages());
  for (const char* book : {"pictures.book", "pages.book"}) {
    SCOPED_TRACE(book);
    const TRun run = tooltest::Run({"/bin/sh", "-c", "ulimit -v 250000 && exec \"$0\" \"$1\"",
                                    Tool("quillet-check"), Path(book)},
                                   Dir);
    EXPECT_TRUE(run.Status == 0 || run.Status == 1) << run.Status << "\n"
                                                    << run.Output.substr(0, 2000);
    for (std::size_t at = 0; (at = run.Output.find("not enough memory", at)) != std::string::npos;
         ++at)
      EXPECT_TRUE(IsMemoryVerdict(run.Output.substr(at, 200))) << run.Output.substr(at, 200);
  }
  // Without a limit the pictures' claims stop at the loader's limit on all
  // pictures together: no more is decoded than the reader would hold.
  const TCheckReport report = CheckBook(ClaimingPictures());
  EXPECT_LT(report.Problems.size(), 40u);
  EXPECT_NE(FormatReport("p", report).find("the pictures so far need more than 1073741824 bytes"),
            std::string::npos);
}

TEST_F(CheckTest, TheFixtureBookIsClean) {
  const TCheckReport report = CheckBook(WriteBook(BaseBook()));
  EXPECT_TRUE(report.Clean()) << FormatReport("small", report);
  const std::string text = FormatReport("small", report);
  EXPECT_NE(text.find("pages: 3"), std::string::npos) << text;
  // Three pages give two views: page 0 stands alone, and pages 1 and 2 form a pair.
  EXPECT_NE(text.find("views: 2 (0 1-2)"), std::string::npos) << text;
  EXPECT_NE(text.find("\"ch2\" -> page 2"), std::string::npos) << text;
  EXPECT_NE(text.find("\"#ch2\" (style 6"), std::string::npos) << text;
}

// The header's first pair page is any int32; pairing far below zero
// depends only on its parity (found by fuzzing: the distance overflowed).
TEST_F(CheckTest, ViewsOfAFirstPairPageFarBelowZero) {
  // Cuts the report down to its views line, because the rest may differ between two books with
  // different first pair pages. If there is no such line, the whole report is returned and shows
  // up in the failure message.
  auto views = [](std::int32_t firstPair) {
    BookSpec book = BaseBook();
    book.Header.FirstPairPage = firstPair;
    const std::string text = FormatReport("small", CheckBook(WriteBook(book)));
    const size_t at = text.find("views: ");
    return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
  };
  // Both values are odd, so the pairing must come out the same.
  EXPECT_EQ(views(-2147483647), views(-1));
  // The lowest int32, which is even like -2. It is written as a subtraction because 2147483648
  // does not fit an int before the minus is applied.
  EXPECT_EQ(views(-2147483647 - 1), views(-2));
}

// Against other limits (the fuzz target's smaller ones) the checks that
// mirror the loader follow them, and so does the loader's verdict.
TEST_F(CheckTest, OtherLimitsHoldForTheChecksAndTheLoaderAlike) {
  const std::vector<std::uint8_t> bytes = WriteBook(BaseBook());
  // The same bytes are clean under the default limits, so the problems found below come from the
  // smaller limits alone.
  ASSERT_TRUE(CheckBook(bytes).Clean());
  TLoadLimits limits;
  limits.MaxPageChunk = 64;
  limits.MaxDimension = 2;
  // The last text looked for is the loader's refusal, the others come from the checks. Finding
  // them all shows that the limits reached both.
  const std::string text = FormatReport("small", CheckBook(bytes, limits));
  for (const char* told : {"problem: header: book width", "is not a usable picture size",
                           "expands beyond the limit of 64 bytes",
                           "problem: loader: the reader refuses the book: header: book width"})
    EXPECT_NE(text.find(told), std::string::npos) << told << "\n" << text;
}

TEST_F(CheckTest, FindsEveryProblemOfAFolderOfBrokenBooks) {
  std::filesystem::create_directories(Path("broken"));
  for (const TBroken& b : BrokenBooks()) WriteBytes(Path("broken/" + b.Name + ".bin"), b.Make());
  for (const TBroken& b : BrokenBooks()) {
    SCOPED_TRACE(b.Name);
    const std::vector<std::uint8_t> bytes = ReadBytes(Path("broken/" + b.Name + ".bin"));
    const TCheckReport report = CheckBook(bytes);
    bool found = false;
    for (const TCheckProblem& p : report.Problems)
      found = found || (p.Where.find(b.Where) != std::string::npos &&
                        p.What.find(b.What) != std::string::npos);
    EXPECT_TRUE(found) << FormatReport(b.Name, report);
    const TRun run = RunTool("quillet-check", {Path("broken/" + b.Name + ".bin")});
    EXPECT_EQ(run.Status, 1) << run.Output;
    EXPECT_NE(run.Output.find("problem: "), std::string::npos) << run.Output;
  }
}

// The picture checks take the loader's decoding of a book it takes, and
// decode the streams themselves otherwise: either way every picture whose
// stream does not hold exactly its pixels is named, in record order, with
// the same words, and only those.
TEST_F(CheckTest, PictureStreamsAreJudgedAloneWhetherOrNotTheReaderTakesTheBook) {
  auto solid = [](std::int32_t w, std::int32_t h) { return ImageSpec::Solid(w, h, 0x00336699); };
  auto pixels = [&](size_t words) {
    ImageSpec odd = solid(4, 4);
    odd.Pixels.assign(words, 0x00FF0000);
    return odd;
  };
  auto damaged = [&] {
    ImageSpec image = solid(4, 4);
    std::vector<std::uint8_t> record = EncodeImageRecord(image);
    for (size_t i = 17 + 12; i < record.size() - 8; ++i) record[i] ^= 0x5A;
    std::promise<std::vector<std::uint8_t>> made;
    made.set_value(record);
    image.Encoded = made.get_future().share();
    return image;
  };
  using TSeen = std::vector<std::pair<std::string, std::string>>;  // where, what: beginnings
  struct TCase {
    std::string Name;
    std::function<ImageSpec()> Middle;  // picture 12, between two exact ones
    bool NoPages;                       // the reader refuses the book for another reason
    TSeen Expected;
  } cases[] = {
      {"exact", [&] { return solid(2, 7); }, false, {}},
      {"short",
       [&] { return pixels(8); },
       false,
       {{"picture 12 (", "its pixels are 32 bytes; 4 x 4 needs 64"}}},
      {"long",
       [&] { return pixels(17); },
       false,
       {{"picture 12 (",
         "its pixels cannot be read: bzip2 stream expands beyond the limit of 65 bytes"}}},
      {"damaged",
       damaged,
       false,
       {{"picture 12 (", "its pixels cannot be read: bzip2 stream"},
        {"loader", "the reader refuses the book: picture 12 ("}}},
      {"short-in-a-refused-book",
       [&] { return pixels(8); },
       true,
       {{"picture 12 (", "its pixels are 32 bytes; 4 x 4 needs 64"},
        {"page index", "the book has no pages"},
        {"loader", "the reader refuses the book: page index"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TCheckReport report = CheckBook(Written([&](BookSpec& b) {
      b.Images.push_back(solid(4, 4));
      b.Images.push_back(c.Middle());
      b.Images.push_back(solid(3, 5));
      if (c.NoPages) b.Pages.clear();
    }));
    ASSERT_EQ(report.Problems.size(), c.Expected.size()) << FormatReport(c.Name, report);
    for (size_t i = 0; i < c.Expected.size(); ++i) {
      EXPECT_EQ(report.Problems[i].Where.rfind(c.Expected[i].first, 0), 0u)
          << FormatReport(c.Name, report);
      EXPECT_EQ(report.Problems[i].What.rfind(c.Expected[i].second, 0), 0u)
          << FormatReport(c.Name, report);
    }
  }
}

TEST_F(CheckTest, TheSampleBookIsClean) {
  const TRun run = RunTool("quillet-check", {SampleBook()});
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find("clean: no problems found"), std::string::npos) << run.Output;
  // The sample is a proper book: a cover and many spreads, anchors, links.
  const TCheckReport report = CheckBook(ReadBytes(SampleBook()));
  const std::string text = FormatReport("guide", report);
  EXPECT_NE(text.find("first pair page 1"), std::string::npos);
  EXPECT_NE(text.find("\"https://example.org\""), std::string::npos) << text;
}

TEST_F(CheckTest, ChecksTheBookBoundIntoAReader) {
  WriteBytes(Path("small.book"), WriteBook(BaseBook()));
  ASSERT_EQ(
      RunTool("quillet-bind", {"small.book", "-o", "reader", "--reader", BareReader()}).Status, 0);
  const TRun run = RunTool("quillet-check", {"reader"});
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find("bound into a reader"), std::string::npos) << run.Output;

  // A trailer that does not describe the bytes before it: named once.
  std::vector<std::uint8_t> bytes = ReadBytes(Path("reader"));
  bytes[bytes.size() - 32] ^= 0x01;  // an offset in the trailer, one byte off
  WriteBytes(Path("broken-reader"), bytes);
  const TRun broken = RunTool("quillet-check", {"broken-reader"});
  EXPECT_EQ(broken.Status, 1);
  EXPECT_NE(broken.Output.find("problem: bound book: the trailer gives "), std::string::npos)
      << broken.Output;
  EXPECT_EQ(broken.Output.find("bound book: bound book"), std::string::npos) << broken.Output;
}

TEST_F(CheckTest, UnreadableFileAndBadUsage) {
  // A file that cannot be read gives status 1, the same as a book with problems. Status 2 is kept
  // for a wrong command line, here two books instead of one.
  EXPECT_EQ(RunTool("quillet-check", {"missing.book"}).Status, 1);
  EXPECT_EQ(RunTool("quillet-check", {"a", "b"}).Status, 2);
}

}  // namespace
