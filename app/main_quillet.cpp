// quillet-reader: the reader on the desktop (SDL backend). Bound to a book it
// shows that book; otherwise it looks for one (book/booksource.h).
#include "app/ReaderClass.h"

int main() { return RunReader(); }
