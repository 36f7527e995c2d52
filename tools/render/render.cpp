#include "tools/render/render.h"

#include "base/book_error.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <new>
#include <stdexcept>

#include "app/reader/reader.h"
#include "app/settings/settings_keys.h"
#include "base/parallel.h"
#include "book/book_file.h"
#include "book/book_source.h"
#include "book/interface_pictures.h"
#include "book/loader.h"
#include "platform/headless/control.h"
#include "winfw/window.h"

namespace hl = plat::headless;

std::string TRenderedView::Name() const {
  char text[48];
  if (Pages == 2)
    std::snprintf(text, sizeof text, "pages-%03d-%03d", FirstPage, FirstPage + 1);
  else
    std::snprintf(text, sizeof text, "page-%03d", FirstPage);
  return text;
}

TBookRenderer::TBookRenderer(const std::string& bookPath, int firstPage, std::size_t warmHeap,
                             bool viewFirst) {
  // In TMPDIR when it is set (else /tmp).
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  std::string pattern =
      ((ec ? std::filesystem::path("/tmp") : base) / "quillet-render-XXXXXX").string();
  const char* made = mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("cannot make a scratch folder in " + pattern);
  Scratch = made;
  // A constructor that throws runs no destructor: what it made so far
  // (the scratch folder above all) is undone here.
  try {
    Start(bookPath, firstPage, warmHeap, viewFirst);
  } catch (...) {
    Shutdown();
    throw;
  }
}

namespace {

// The view's first page: in a two-page book a page from the first pair
// page on is shown with its spread.
int ViewStartOf(const TBook& book, int page) {
  if (book.IsTwoPage() && page >= book.Header.FirstPairPage)
    return std::max(book.SpreadStart(page), 0);
  return page;
}

// Touches bytes of fresh heap, one write a page, and gives them back to the
// heap (not to the system: the caller's malloc keeps its top). Not one
// populating call (MADV_POPULATE_WRITE): measured, it held up the loading
// threads' own page faults and made the whole run slower.
void WarmHeap(std::size_t bytes) {
  if (bytes == 0) return;
  std::unique_ptr<volatile char[]> block(new (std::nothrow) volatile char[bytes]);
  if (!block) return;
  for (std::size_t at = 0; at < bytes; at += 4096) block[at] = 0;
}

}  // namespace

void TBookRenderer::Start(const std::string& bookPath, int firstPage, std::size_t warmHeap,
                          bool viewFirst) {
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    const char* old = std::getenv(name);
    SavedEnv.push_back({name, {old ? old : "", old != nullptr}});
    const std::string dir = Scratch + "/" + name;
    std::filesystem::create_directories(dir);
    setenv(name, dir.c_str(), 1);
  }
  hl::Reset();
  // A reader that carries its book stands for that book: the override finds
  // it by the same trailer the reader reads at start-up.
  // "-": the book read from standard input, whole.
  if (bookPath == "-") {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadBookFile(bookPath, bytes, error)) throw std::runtime_error(error);
    SetBookOverrideBytes(std::move(bytes));
  } else {
    SetBookOverride(bookPath);
  }
  // The book loads (its pictures on every core) while the start-up that
  // does not need it runs: the interface pictures and the first font (which
  // starts fontconfig) on one more thread, the pool's threads, the settings
  // and the heap here.
  // The book is complete, every picture decoded and checked, before the
  // reader sees it. Set up before the threads start: the load reads the
  // environment and the override.
  auto book = std::make_unique<TBook>();
  std::string failure;
  {
    std::future<void> load = std::async(std::launch::async, [&] {
      try {
        // No information box: nothing is on screen to show it over.
        if (viewFirst)
          Pending = LoadBookForView(*book, firstPage);
        else
          LoadBook(*book, {});
      } catch (const std::bad_alloc&) {
        failure = NotEnoughMemoryTo("load it");
      } catch (const std::exception& e) {
        failure = *e.what() ? e.what() : "the book cannot be opened";
      }
    });
    StartWorkers();  // while the load reads the book's header
    std::future<void> setup = std::async(std::launch::async, [] {
      DecodeInterfacePictures();
      DefaultFont();
    });
    SetSettingsThrowaway();                        // the scratch store goes when the process does
    WriteSetting("Setup", "FirstLaunch", "True");  // no greeting
    WarmHeap(warmHeap);
    setup.get();
    load.get();
  }
  if (!failure.empty()) throw std::runtime_error(failure);
  // Opened at the view asked for, as a reader opens at the page it kept:
  // the window is built once, at that view's width.
  if (book->PageCount() > 0)
    book->SetPage(ViewStartOf(*book, std::clamp(firstPage, 0, book->PageCount() - 1)));
  Reader = std::make_unique<TQuillet>(std::move(book));
  Reader->Create();
  if (!Reader->BookUsable()) {
    CheckWholeBook();  // a damaged picture is the loader's verdict, found first
    Pending.reset();
    const std::string why = Reader->Unusable;
    Reader.reset();
    ClearBookOverride();
    throw std::runtime_error(why.empty() ? "the book cannot be opened" : why);
  }
  hl::Deliver();
  if (warmHeap == 0) malloc_trim(0);  // what loading used on every core and let go of
}

TBookRenderer::~TBookRenderer() { Shutdown(); }

void TBookRenderer::CheckWholeBook() {
  if (!Pending) return;
  try {
    Pending->Finish();
  } catch (const std::exception& e) {
    throw std::runtime_error(*e.what() ? e.what() : "the book cannot be opened");
  }
}

void TBookRenderer::Shutdown() {
  Pending.reset();  // waits: the pictures being decoded belong to the reader's book
  if (Reader) {
    Reader->Stop();
    Reader->Destroy();
    Reader.reset();
  }
  ClearBookOverride();
  hl::Reset();
  for (const auto& [name, value] : SavedEnv) {
    if (value.second)
      setenv(name.c_str(), value.first.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  std::error_code ec;
  std::filesystem::remove_all(Scratch, ec);
}

void TBookRenderer::EndProcess(int status) {
  std::error_code ec;
  std::filesystem::remove_all(Scratch, ec);
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

int TBookRenderer::PageCount() const { return Reader->Book->PageCount(); }

std::vector<int> TBookRenderer::ViewStarts() const {
  const TBook& book = *Reader->Book;
  std::vector<int> starts;
  const int first = book.IsTwoPage() ? std::max(book.Header.FirstPairPage, 0) : PageCount();
  for (int p = 0; p < PageCount(); ++p)
    if (p < first || (p - first) % 2 == 0) starts.push_back(p);
  return starts;
}

TRenderedView TBookRenderer::Render(int page, std::vector<std::uint32_t> reuse) {
  TBook& book = *Reader->Book;
  if (page < 0 || page >= PageCount())
    throw std::out_of_range("page " + std::to_string(page) + " is not in the book (pages 0.." +
                            std::to_string(PageCount() - 1) + ")");
  const int start = ViewStartOf(book, page);
  book.SetPage(start);
  hl::Deliver();
  hl::WindowView view;
  hl::Inspect(Reader->Handle, &view);
  TRenderedView out;
  out.FirstPage = start;
  out.Pages = book.IsTwoPage() && book.IsPastFirst() && start + 1 < PageCount() ? 2 : 1;
  out.Width = view.rect.right - view.rect.left;
  out.Height = view.rect.bottom - view.rect.top;
  out.Pixels = std::move(reuse);
  hl::CopyWindowPixels(Reader->Handle, out.Pixels);
  out.Pixels.resize(size_t(std::max(out.Width, 0)) * size_t(std::max(out.Height, 0)));
  for (std::uint32_t& p : out.Pixels) p &= 0x00FFFFFFu;
  return out;
}

namespace {

// Half size: each pixel the mean of a 2 x 2 block.
TRenderedView Halve(const TRenderedView& v) {
  TRenderedView h = v;
  h.Width = v.Width / 2;
  h.Height = v.Height / 2;
  h.Pixels.assign(size_t(h.Width) * size_t(h.Height), 0);
  for (int y = 0; y < h.Height; ++y) {
    const std::uint32_t* a = v.Pixels.data() + size_t(2 * y) * size_t(v.Width);
    const std::uint32_t* b = a + v.Width;
    std::uint32_t* out = h.Pixels.data() + size_t(y) * size_t(h.Width);
    for (int x = 0; x < h.Width; ++x) {
      const std::uint32_t p[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
      std::uint32_t mixed = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        std::uint32_t sum = 0;
        for (std::uint32_t q : p) sum += (q >> shift) & 0xFF;
        mixed |= ((sum + 2) / 4) << shift;
      }
      out[x] = mixed;
    }
  }
  return h;
}

}  // namespace

TRenderedView ContactSheet(const std::vector<TRenderedView>& views) {
  constexpr int SheetGap = 12, SheetColumns = 4;
  constexpr std::uint32_t Ground = 0x303030;
  std::vector<TRenderedView> small;
  int cellW = 0, cellH = 0;
  for (const TRenderedView& v : views) {
    small.push_back(Halve(v));
    cellW = std::max(cellW, small.back().Width);
    cellH = std::max(cellH, small.back().Height);
  }
  TRenderedView sheet;
  const int count = static_cast<int>(small.size());
  const int columns = std::max(1, std::min(SheetColumns, count));
  const int rows = (count + columns - 1) / columns;
  sheet.Width = SheetGap + columns * (cellW + SheetGap);
  sheet.Height = SheetGap + std::max(rows, 1) * (cellH + SheetGap);
  sheet.Pixels.assign(size_t(sheet.Width) * size_t(sheet.Height), Ground);
  for (int i = 0; i < count; ++i) {
    const TRenderedView& v = small[size_t(i)];
    // Centred in its cell, so a single page sits where its spread would.
    const int x0 = SheetGap + (i % columns) * (cellW + SheetGap) + (cellW - v.Width) / 2;
    const int y0 = SheetGap + (i / columns) * (cellH + SheetGap);
    for (int y = 0; y < v.Height; ++y)
      std::copy(v.Pixels.begin() + ptrdiff_t(y) * v.Width,
                v.Pixels.begin() + ptrdiff_t(y + 1) * v.Width,
                sheet.Pixels.begin() + ptrdiff_t(y0 + y) * sheet.Width + x0);
  }
  return sheet;
}
