// The settings key of a book, taken from its header. (Kept beside the
// window tests: it needs the book model, which needs the platform.)
#include <gtest/gtest.h>

#include "app/settings/settings_keys.h"
#include "book/book_model.h"

TEST(BooksKey, FromTheBookHeader) {
  TBook book;
  book.Header.Title = "Alice's Adventures, Vol. 1";
  book.Header.Edition = "";
  EXPECT_EQ(BooksKey(book), "Books\\Alice s Adventures Vol. 1\\Default");
  book.Header.Title = "Part\\One";
  book.Header.Edition =
      "2nd: \xE9"
      "dition";
  EXPECT_EQ(BooksKey(book), "Books\\Part\\One\\2nd dition");
}
