// The book model: turning one page or one spread at a time, the limits of
// SetPage, the derived geometry, and which pages hold lines.
#include <string>
#include <vector>

#include "tests/book/corpus.h"
#include "tests/book/loader_helpers.h"

namespace {

// Holds one open book and a log of its notifications. Tests clear Events just before the step they
// check, so that only that step's entries are compared.
class BookModelTest : public LoaderTest {
 protected:
  // A book of `pages` pages; one-page mode when narrow.
  void Open(int pages, bool narrow = false, int firstPairPage = 1) {
    BookSpec spec = MakeSmallBook(pages);
    spec.Header.FirstPairPage = firstPairPage;
    // The column is 340 - 25 - 25 = 290 wide. Two of them need 580, which does not fit in 340, so
    // the book opens in one-page mode.
    if (narrow) {
      spec.Header.BookWidth = 340;
      spec.Header.LeftMargin = 25;
      spec.Header.RightMargin = 25;
    }
    LoadBytes(Book, WriteBook(spec));
    // Set after loading, so the first load leaves no entries. Current is read when the event
    // fires, so the entry names the new page.
    Book.OnPageChange = [this] { Events.push_back("change " + std::to_string(Book.Current)); };
    Book.OnPastEnd = [this] { Events.push_back("past end"); };
  }
  void TearDown() override {
    Book.Clear();
    LoaderTest::TearDown();
  }
  // Reads the flag directly, because asking through CurrentPage or NextPage would load the page
  // and spoil the answer.
  bool Loaded(int p) const { return Book.Pages[p]->Unloaded == 0; }

  TBook Book;
  std::vector<std::string> Events;
};

TEST_F(BookModelTest, TwoPageTurningGoesBySpreads) {
  Open(75);
  ASSERT_TRUE(Book.IsTwoPage());
  std::vector<int> visited;
  for (int i = 0; i < 3; ++i) {
    Book.GoNext();
    visited.push_back(Book.CurrentIndex());
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 3, 5}));
  Book.GoPrevious();
  EXPECT_EQ(Book.CurrentIndex(), 3);
  Book.GoPrevious();
  EXPECT_EQ(Book.CurrentIndex(), 1);
  Book.GoPrevious();
  EXPECT_EQ(Book.CurrentIndex(), 0);
  // With 75 pages the last spread is 73 and 74, so the next one would start at 75, which does not
  // exist. The book stays where it is and reports the end once.
  Book.SetPage(73);
  Events.clear();
  Book.GoNext();  // asks for 75
  EXPECT_EQ(Book.CurrentIndex(), 73);
  EXPECT_EQ(Events, (std::vector<std::string>{"past end"}));
}

TEST_F(BookModelTest, OnePageTurningGoesByOne) {
  Open(5, /*narrow=*/true);
  ASSERT_FALSE(Book.IsTwoPage());
  Book.GoNext();
  Book.GoNext();
  EXPECT_EQ(Book.CurrentIndex(), 2);
  Book.GoPrevious();
  EXPECT_EQ(Book.CurrentIndex(), 1);
  Book.SetPage(4);
  Events.clear();
  Book.GoNext();
  EXPECT_EQ(Book.CurrentIndex(), 4);
  EXPECT_EQ(Events, (std::vector<std::string>{"past end"}));
  EXPECT_EQ(Book.NextPage(), nullptr);  // the last page has no neighbour
}

TEST_F(BookModelTest, SetPageLimits) {
  Open(6);
  Book.SetPage(-5);  // at 0 already: nothing, not even a notification
  EXPECT_EQ(Book.CurrentIndex(), 0);
  EXPECT_TRUE(Events.empty());
  Book.GoPrevious();
  EXPECT_EQ(Book.CurrentIndex(), 0);
  EXPECT_TRUE(Events.empty());

  Book.SetPage(3);
  Book.SetPage(-5);  // counts as 0
  EXPECT_EQ(Book.CurrentIndex(), 0);

  Events.clear();
  Book.SetPage(6);  // one past the last
  EXPECT_EQ(Book.CurrentIndex(), 0);
  Book.SetPage(2147483647);
  EXPECT_EQ(Events, (std::vector<std::string>{"past end", "past end"}));

  Book.SetPage(2);
  // Both pages of the spread are loaded first, so that an unload by the next SetPage would show.
  Book.CurrentPage();
  Book.NextPage();
  Events.clear();
  Book.SetPage(2);  // the current page: nothing sent, nothing unloaded
  EXPECT_TRUE(Events.empty());
  EXPECT_TRUE(Loaded(2));
  EXPECT_TRUE(Loaded(3));
  EXPECT_FALSE(Book.Pages[2]->Lines.empty());
}

TEST_F(BookModelTest, PagesAreUnloadedWhenLeftAndReloadedOnDemand) {
  Open(8);
  Book.SetPage(3);
  ASSERT_EQ(Book.CurrentPage().Lines.size(), 3u);
  ASSERT_NE(Book.NextPage(), nullptr);
  EXPECT_TRUE(Loaded(3));
  EXPECT_TRUE(Loaded(4));

  // Leaving a spread drops both of its pages, and the new spread is not read until it is asked
  // for.
  Book.SetPage(5);
  EXPECT_FALSE(Loaded(3));
  EXPECT_FALSE(Loaded(4));
  EXPECT_TRUE(Book.Pages[3]->Lines.empty());
  EXPECT_TRUE(Book.Pages[4]->Lines.empty());
  EXPECT_FALSE(Loaded(5));  // not until asked for
  EXPECT_FALSE(Loaded(6));

  EXPECT_EQ(Book.CurrentPage().Lines.size(), 3u);
  EXPECT_TRUE(Loaded(5));
  EXPECT_FALSE(Loaded(6));
  Book.NextPage();
  EXPECT_TRUE(Loaded(6));

  Book.SetPage(3);  // back again: read anew from the container
  EXPECT_EQ(Book.CurrentPage().Lines.size(), 3u);
  // Only page 3 is loaded: 5 and 6 were dropped on leaving, and 4 has not been asked for since the
  // return.
  for (int p = 0; p < 8; ++p) EXPECT_EQ(Loaded(p), p == 3) << p;
}

// Reading ahead loads the view GoNext would show and nothing else; turning
// there keeps those pages, going anywhere else unloads them with the rest.
TEST_F(BookModelTest, ReadAheadLoadsTheNextViewUntilTheBookMovesElsewhere) {
  struct TCase {
    bool narrow;
    int from, to;             // the view read ahead from, and the page turned to
    std::vector<int> ahead;   // pages read ahead
    std::vector<int> loaded;  // pages loaded after turning to `to`, before any is asked for
  };
  const TCase cases[] = {
      {false, 0, 1, {1, 2}, {1, 2}},  // from the cover to the first pair
      {false, 3, 5, {5, 6}, {5, 6}},  // the next spread
      {false, 3, 1, {5, 6}, {}},      // back instead: the ahead pages are dropped
      {false, 7, 7, {}, {}},          // the last spread: nothing after it
      {true, 2, 3, {3}, {3}},         // one page at a time
  };
  for (const TCase& c : cases) {
    Open(8, c.narrow);
    Book.SetPage(c.from);
    Book.CurrentPage();
    Book.ReadAhead();
    std::vector<int> ahead;
    for (int p = 0; p < 8; ++p)
      if (Loaded(p) && p != c.from) ahead.push_back(p);
    EXPECT_EQ(ahead, c.ahead) << c.from;
    Book.SetPage(c.to);
    std::vector<int> loaded;
    for (int p = 0; p < 8; ++p)
      if (Loaded(p)) loaded.push_back(p);
    EXPECT_EQ(loaded, c.to == c.from ? std::vector<int>{c.from} : c.loaded)
        << c.from << " to " << c.to;
    for (int p : c.loaded) EXPECT_EQ(Book.Pages[p]->Lines.size(), 3u) << p;
    Book.Clear();
  }
}

TEST_F(BookModelTest, UnloadingTheLastPageLeavesNoNeighbourToTouch) {
  Open(4);
  Book.SetPage(3);
  Book.CurrentPage();
  // Page 3 is the last of four. Unloading it must not reach for page 4, which lies beyond the
  // list.
  Book.SetPage(0);
  EXPECT_FALSE(Loaded(3));
}

TEST_F(BookModelTest, SpreadStart) {
  struct Case {
    int FirstPairPage;
    int Page;
    int Start;
  };
  // A spread starts on pages that differ from the first pair page by an even number; other pages
  // belong to the one before. With first pair 1, page 6 is 5 away and gives 5. Page 0 is 1 below
  // and gives -1, so callers must expect a negative start.
  const Case cases[] = {{1, 5, 5}, {1, 6, 5}, {1, 1, 1}, {1, 0, -1},
                        {0, 1, 0}, {0, 0, 0}, {0, 7, 6}, {3, 2, 1}};
  // The answer depends on the first pair page alone, so both modes must agree.
  for (bool narrow : {false, true}) {
    for (const Case& c : cases) {
      Open(8, narrow, c.FirstPairPage);
      EXPECT_EQ(Book.SpreadStart(c.Page), c.Start)
          << "first pair " << c.FirstPairPage << " page " << c.Page << " narrow " << narrow;
    }
  }
  Open(8);
  Book.SetPage(4);
  Book.SetPage(Book.SpreadStart(0));  // -1 turns into 0
  EXPECT_EQ(Book.CurrentIndex(), 0);
}

TEST_F(BookModelTest, ColumnWidthAndModeFromTheHeader) {
  Open(2, /*narrow=*/true);
  EXPECT_EQ(Book.ColumnWidth(), 290);
  EXPECT_FALSE(Book.IsTwoPage());  // 580 is not less than 340
  Open(2);
  EXPECT_EQ(Book.ColumnWidth(), 290);
  EXPECT_TRUE(Book.IsTwoPage());
  EXPECT_EQ(Book.RightColumnX(), 365);
}

TEST_F(BookModelTest, IsPastFirst) {
  Open(6, false, 2);
  EXPECT_FALSE(Book.IsPastFirst());
  Book.GoNext();  // before the first pair: one at a time
  EXPECT_EQ(Book.CurrentIndex(), 1);
  Book.GoNext();
  EXPECT_EQ(Book.CurrentIndex(), 2);
  EXPECT_TRUE(Book.IsPastFirst());
  Book.GoNext();
  EXPECT_EQ(Book.CurrentIndex(), 4);
}

TEST_F(BookModelTest, ExtremeHeaderValuesDoNotOverflow) {
  TBook book;
  // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit in an int.
  book.Header.BookWidth = 2147483647;
  book.Header.LeftMargin = -2147483647 - 1;
  book.Header.RightMargin = -2147483647 - 1;
  book.Header.FirstPairPage = -2147483647 - 1;
  // The true width is 2147483647 + 2 x 2147483648 = 6442450943, so the result is held at the
  // largest int. Doubling that in 32 bits would typically wrap to -2, which would pass for
  // narrower than the book and turn two-page mode on.
  EXPECT_EQ(book.ColumnWidth(), 2147483647);
  EXPECT_FALSE(book.IsTwoPage());
  // The page is odd and the first pair page even, so the start is one lower. Their distance,
  // 4294967295, does not fit in an int.
  EXPECT_EQ(book.SpreadStart(2147483647), 2147483646);
  EXPECT_EQ(book.SpreadStart(-2147483647 - 1), -2147483647 - 1);
}

TEST_F(BookModelTest, ABookWithoutPagesIsSafeToAskAndTurn) {
  TBook book;
  int events = 0;
  book.OnPageChange = [&] { ++events; };
  book.OnPastEnd = [&] { ++events; };
  book.SetPage(3);
  book.GoNext();
  book.GoPrevious();
  EXPECT_EQ(events, 0);
  EXPECT_EQ(book.CurrentIndex(), 0);
  EXPECT_TRUE(book.CurrentPage().Lines.empty());
  EXPECT_EQ(book.NextPage(), nullptr);
}

TEST_F(BookModelTest, CurrentBeyondTheEndAfterANewLoad) {
  Open(20);
  Book.SetPage(15);
  // The new book has three pages but Current stays at 15, and the callbacks set by Open stay in
  // place.
  LoadBytes(Book, WriteBook(MakeSmallBook(3)));
  EXPECT_EQ(Book.CurrentIndex(), 15);
  EXPECT_TRUE(Book.CurrentPage().Lines.empty());  // nothing there, no crash
  EXPECT_EQ(Book.NextPage(), nullptr);
  Events.clear();
  Book.SetPage(0);  // Current goes back to 0 first: no change to report
  EXPECT_TRUE(Events.empty());
  Book.SetPage(15);
  EXPECT_EQ(Events, (std::vector<std::string>{"past end"}));
  Book.SetPage(2);
  EXPECT_EQ(Book.CurrentIndex(), 2);
}

}  // namespace
