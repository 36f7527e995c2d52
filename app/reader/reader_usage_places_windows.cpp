#include "app/reader/reader_usage.h"

const TUsagePlaces& SystemUsagePlaces() {
  static const TUsagePlaces places{
      "the current\n"
      "folder.\n",
      "The last page viewed of each book is kept in the registry, under\n"
      "HKEY_CURRENT_USER\\Software\\Quillet\\Books\\<title>\\<edition>, value\n"
      "LastViewedPage; whether the first-start greeting has been shown, under\n"
      "HKEY_CURRENT_USER\\Software\\Quillet\\Setup, value FirstLaunch. On a\n"
      "display of 144 dpi or more every pixel is shown as an exact block of n x n\n"
      "(the DPI / 96, rounded); QUILLET_SCALE=n chooses n (1 to 8) instead.\n",
      "the session ends under the reader\n"
      "(logging off, shutting down: the page is stored first), 1 the book\n"};
  return places;
}
