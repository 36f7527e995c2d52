#include "app/reader/reader_usage.h"

const TUsagePlaces& SystemUsagePlaces() {
  static const TUsagePlaces places{
      "the current\n"
      "folder, then in $XDG_DATA_HOME/quillet (else ~/.local/share/quillet).\n",
      "The last page viewed of each book and whether the first-start greeting has\n"
      "been shown are kept in $XDG_CONFIG_HOME/quillet/settings.db (else\n"
      "~/.config/quillet/settings.db). On a high-resolution desktop (GDK_SCALE,\n"
      "Xft.dpi of 144 or more, or the display's own scale) every pixel is shown\n"
      "as an exact block of n x n; QUILLET_SCALE=n chooses n (1 to 8) instead.\n",
      "the session ends under the reader\n"
      "(SIGTERM, SIGHUP, the display lost: the page is stored first), 1 the book\n"};
  return places;
}
