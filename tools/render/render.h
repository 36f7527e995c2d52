// quillet-render's work: pictures of exactly what the reader's window shows,
// made by the reader itself. A real TQuillet runs on the headless backend
// with the book supplied as if it were bound; for each view its page is set
// through the book model (as a page turn or a link would), and the window's
// own pixels are read back. The hidden controls stay hidden: no pointer
// ever enters the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TQuillet;
class TViewFirstLoad;

struct TRenderedView {
  int FirstPage = 0;  // the page the view starts with
  int Pages = 1;      // 1 (a page that stands alone) or 2 (a spread)
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0x00RRGGBB, top row first
  std::string Name() const;           // "page-007" or "pages-003-004"
};

class TBookRenderer {
 public:
  // Starts the reader on the book file, or on the book bound into a reader
  // executable (book/book_source.h). The settings the reader reads and
  // writes go to a scratch folder (removed again), so that no greeting is
  // shown and the user's own settings are never touched. Throws
  // std::runtime_error with the reader's reason when it cannot open the book.
  // The reader opens at the view that shows firstPage (clamped to the book),
  // so that rendering that view first costs no change of page. warmHeap
  // bytes of this thread's heap are touched while the book loads (and kept,
  // with what loading let go of), so that the window's surfaces, made right
  // after, take memory that is already mapped: for a process that draws a
  // view or two and ends, where the heap's top is not given back (see
  // main_render.cpp).
  //
  // viewFirst: for a caller that draws the first view only and writes it
  // after CheckWholeBook: the constructor returns once that view's pictures
  // are decoded and checked, the others still decoding on the other cores.
  explicit TBookRenderer(const std::string& bookPath, int firstPage = 0, std::size_t warmHeap = 0,
                         bool viewFirst = false);
  ~TBookRenderer();
  TBookRenderer(const TBookRenderer&) = delete;
  TBookRenderer& operator=(const TBookRenderer&) = delete;

  // With viewFirst: waits until every picture of the book is decoded and
  // throws std::runtime_error with the reason the constructor would have
  // given for a book that cannot be opened. Does nothing otherwise.
  void CheckWholeBook();

  int PageCount() const;
  // The first page of every view the reader can show, in order: each page
  // before the first pair page alone, then each spread (or, in a one-page
  // book, every page).
  std::vector<int> ViewStarts() const;
  // The view that shows page (0 <= page < PageCount()): in a two-page book a
  // page from the first pair page on is shown with its spread, as a link to
  // it would show it.
  // The view's pixels go into reuse's memory when it is large enough (a
  // view written before, so that drawing every view does not fault in
  // fresh memory for each).
  TRenderedView Render(int page, std::vector<std::uint32_t> reuse = {});

  // Ends the process with status at once: removes the scratch folder,
  // flushes the standard streams and exits without taking the reader,
  // its pictures and its threads down one by one (the system frees them
  // faster). For a program whose files are all written and closed.
  [[noreturn]] void EndProcess(int status);

 private:
  void Start(const std::string& bookPath, int firstPage, std::size_t warmHeap, bool viewFirst);
  void Shutdown();  // undoes everything the constructor did, the scratch folder included

  std::string Scratch;
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> SavedEnv;
  std::unique_ptr<TViewFirstLoad> Pending;  // pictures still decoding (viewFirst); before Reader
  std::unique_ptr<TQuillet> Reader;
};

// All views side by side at half size, in rows, on a dark ground.
TRenderedView ContactSheet(const std::vector<TRenderedView>& views);
