// Libraries loaded at run time by their sonames (fontconfig, the X client
// library, the print service's client, cairo), so that a program runs where
// they are missing and says so instead of failing to start. Part of the
// platform interface: the one place that opens a library and finds its
// functions.
#pragma once

namespace plat {

class SharedLibrary {
 public:
  enum class Mode {
    Load,           // opened (and its symbols bound) now; a missing library is no library
    AlreadyLoaded,  // only a library the process has loaded already, never a second copy
  };

  SharedLibrary() = default;
  // Opens soname, or gives an empty library when it cannot be opened. The
  // handle is kept for the process: what is made from a library's
  // functions (fonts, windows' properties, documents) may outlive any
  // owner here, so nothing closes it but Close.
  static SharedLibrary Open(const char* soname, Mode mode = Mode::Load);

  explicit operator bool() const { return Handle != nullptr; }

  // The function of that name into slot; false, and slot null, when the
  // library has none (or is empty).
  template <typename F>
  bool Bind(const char* name, F& slot) const {
    slot = reinterpret_cast<F>(Symbol(name));
    return slot != nullptr;
  }

  // Gives the library back (one that lacks a function the caller needs).
  void Close();

 private:
  void* Symbol(const char* name) const;
  void* Handle = nullptr;
};

}  // namespace plat
