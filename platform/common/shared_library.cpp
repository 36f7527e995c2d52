#include "platform/shared_library.h"

#include <dlfcn.h>

namespace plat {

SharedLibrary SharedLibrary::Open(const char* soname, Mode mode) {
  SharedLibrary library;
  library.Handle = mode == Mode::AlreadyLoaded ? dlopen(soname, RTLD_LAZY | RTLD_NOLOAD)
                                               : dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  return library;
}

void SharedLibrary::Close() {
  if (Handle) dlclose(Handle);
  Handle = nullptr;
}

void* SharedLibrary::Symbol(const char* name) const {
  return Handle ? dlsym(Handle, name) : nullptr;
}

}  // namespace plat
