// Printing the book's pages. Not built yet: the print button and its release
// reach this, and it does nothing.
#include "app/ReaderClass.h"

void TQuillet::PrintPages() {}
