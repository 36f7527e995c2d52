// The three boxes that tell the user which book this is: the information
// window while the book loads, the About box and the build-date box.
#include "app/reader/reader.h"
#include "base/dates.h"
#include "dialogs/message_window.h"

using namespace plat;

std::string TQuillet::BookInfoText() const {
  const TBookHeader& h = Book->Header;
  return h.Author + ", " + h.Title + "\r\n" + "Publisher" + ": " + h.Publisher + "\r\n" +
         "Edition" + ": " + h.Edition;
}

void TQuillet::ShowBookInfo() {
  Info.Window = ShowInfo(BookInfoText(), "Information");
  Info.ShownAt = GetTickCount();
}

void TQuillet::ShowAbout() {
  if (Header().HideAbout == 1) return;
  const std::int32_t saved = Book->CurrentIndex();
  Fade.Level = 0;
  Book->SetPage(0);  // the cover while the box is open
  RunMessage(BookInfoText(), "Quillet - About", {"Ok"});
  Book->SetPage(saved);
}

void TQuillet::ShowBuildDate() {
  RunMessage("Build date:\r\n  " + BuildDateText(), "Build date", {"Okay"});
}
