#include "app/print/print_libraries.h"

#include <string>

#include "platform/shared_library.h"

namespace {

// Fills every slot of the table from the library, or gives null when the
// library or any function is missing (an older release lacking one of the
// calls counts as no library: no half-working printing).
template <typename Table, typename Fill>
const Table* Load(const char* soname, Fill fill) {
  plat::SharedLibrary library = plat::SharedLibrary::Open(soname);
  if (!library) return nullptr;
  Table filled{};
  if (!fill(library, filled)) {
    library.Close();
    return nullptr;
  }
  static Table table;
  table = filled;
  return &table;  // the handle stays open for the process
}

#define QL_LIBRARY_BIND(name) ok = ok && library.Bind(#name, t.name);

}  // namespace

namespace {

struct TLoaded {
  std::string CupsName = CupsSoname, CairoName = CairoSoname;
  bool CupsTried = false, CairoTried = false;
  const TCupsLibrary* Cups = nullptr;
  const TCairoLibrary* Cairo = nullptr;
};

TLoaded& Loaded() {
  static TLoaded loaded;
  return loaded;
}

}  // namespace

const TCupsLibrary* CupsLibrary() {
  TLoaded& l = Loaded();
  if (!l.CupsTried) {
    l.CupsTried = true;
    l.Cups = Load<TCupsLibrary>(l.CupsName.c_str(),
                                [](const plat::SharedLibrary& library, TCupsLibrary& t) {
                                  bool ok = true;
                                  QL_CUPS_FUNCTIONS(QL_LIBRARY_BIND)
                                  return ok;
                                });
  }
  return l.Cups;
}

const TCairoLibrary* CairoLibrary() {
  TLoaded& l = Loaded();
  if (!l.CairoTried) {
    l.CairoTried = true;
    l.Cairo = Load<TCairoLibrary>(l.CairoName.c_str(),
                                  [](const plat::SharedLibrary& library, TCairoLibrary& t) {
                                    bool ok = true;
                                    QL_CAIRO_FUNCTIONS(QL_LIBRARY_BIND)
                                    return ok;
                                  });
  }
  return l.Cairo;
}

void UsePrintLibraries(const char* cups, const char* cairo) {
  TLoaded& l = Loaded();
  l = TLoaded();
  l.CupsName = cups;
  l.CairoName = cairo;
}
