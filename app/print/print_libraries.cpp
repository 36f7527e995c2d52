#include "app/print/print_libraries.h"

#include <dlfcn.h>

namespace {

// Fills every slot of the table from the library, or gives null when the
// library or any function is missing (an older release lacking one of the
// calls counts as no library: no half-working printing).
template <typename Table, typename Fill>
const Table* Load(const char* soname, Fill fill) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static Table table{};
  if (!fill(handle, table)) {
    dlclose(handle);
    return nullptr;
  }
  return &table;  // the handle stays open for the process
}

#define QL_LIBRARY_BIND(name) \
  ok = ok && (t.name = reinterpret_cast<decltype(t.name)>(dlsym(handle, #name))) != nullptr;

}  // namespace

const TCupsLibrary* CupsLibrary() {
  static const TCupsLibrary* cups = Load<TCupsLibrary>(CupsSoname, [](void* handle, TCupsLibrary& t) {
    bool ok = true;
    QL_CUPS_FUNCTIONS(QL_LIBRARY_BIND)
    return ok;
  });
  return cups;
}

const TCairoLibrary* CairoLibrary() {
  static const TCairoLibrary* cairo = Load<TCairoLibrary>(CairoSoname, [](void* handle, TCairoLibrary& t) {
    bool ok = true;
    QL_CAIRO_FUNCTIONS(QL_LIBRARY_BIND)
    return ok;
  });
  return cairo;
}
