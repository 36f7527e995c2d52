// quillet-reader: the reader on the desktop (SDL backend). Bound to a book it
// shows that book; otherwise it looks for one (book/book_source.h).
#include "app/reader/reader.h"

int main() { return RunReader(); }
