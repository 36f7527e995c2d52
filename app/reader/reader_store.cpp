// Keeping the page in the settings store: once it has stayed the same for a
// moment, when the session ends under the reader, and when the window goes.
// Every write is one durable transaction of the store, so a reader killed
// at any moment leaves the page stored before or the new one.
#include "app/reader/reader.h"
#include "app/settings/settings_keys.h"
#include "base/text.h"

using namespace plat;

void TQuillet::StorePage() {
  // A book that could not be used leaves the settings store untouched.
  if (!BookUsable() || !Surface) return;
  WriteSetting(BooksKey(*Book), "LastViewedPage", IntToText(Book->CurrentIndex()));
  StoredPage = Book->CurrentIndex();
}

void TQuillet::StorePageIfChanged() {
  if (BookUsable() && Book->CurrentIndex() != StoredPage) StorePage();
}

// Each change starts the wait again: a run of turns is stored once, when it
// has ended.
void TQuillet::PageStoreDue() { SetTimer(Handle, StorePageTimerId, StorePageDelayMs, nullptr); }

bool TQuillet::StoreTimer(WPARAM id) {
  if (id != StorePageTimerId) return false;
  KillTimer(Handle, StorePageTimerId);
  StorePageIfChanged();
  return true;
}

// Nothing else may happen here: no drawing, no waiting (the display may be
// gone), and the window is not destroyed before the process ends.
void TQuillet::SessionEnding() {
  KillTimer(Handle, StorePageTimerId);
  StorePageIfChanged();
}
