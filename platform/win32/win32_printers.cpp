// The spooler's printers and documents printed through their drivers: each
// document is one page, its pictures handed over with StretchDIBits and
// enlarged by the driver to whole blocks of printer dots.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system_printers.h"
#include "platform/win32/win32_state.h"

#include <winspool.h>  // left out by WIN32_LEAN_AND_MEAN

#undef StartDoc  // the system's name for StartDocA/W, here our target's method

namespace plat {
namespace {

std::wstring DefaultPrinterName() {
  DWORD size = 0;
  ::GetDefaultPrinterW(nullptr, &size);
  if (size == 0) return {};
  std::wstring name(size, L'\0');
  if (!::GetDefaultPrinterW(name.data(), &size)) return {};
  name.resize(size > 0 ? size - 1 : 0);  // the size counted the terminator
  return name;
}

// The system's words for the last error, on one line.
std::string LastErrorText() {
  const DWORD code = ::GetLastError();
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words(text ? text : L"", n);
  if (text) ::LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' '))
    words.pop_back();
  if (words.empty()) return "error " + std::to_string(code);
  return win32::Utf8FromWide(words);
}

class TSpoolerTarget : public SystemPrintTarget {
 public:
  explicit TSpoolerTarget(const std::string& name) : name_(name) {
    dc_ = ::CreateDCW(L"WINSPOOL", win32::WideFromUtf8(name).c_str(), nullptr, nullptr);
  }
  ~TSpoolerTarget() override {
    AbortDoc();
    if (dc_) ::DeleteDC(dc_);
  }
  TSpoolerTarget(const TSpoolerTarget&) = delete;
  TSpoolerTarget& operator=(const TSpoolerTarget&) = delete;

  int DotsPerInchX() const override { return Caps(LOGPIXELSX); }
  int DotsPerInchY() const override { return Caps(LOGPIXELSY); }
  int PrintableDotsX() const override { return Caps(HORZRES); }
  int PrintableDotsY() const override { return Caps(VERTRES); }
  std::string Failure() const override { return failure_; }

  bool StartDoc(const char* name) override {
    if (!dc_) return Fail("The printer \"" + name_ + "\" is not known to the print service.");
    const std::wstring title = win32::WideFromUtf8(name ? name : "");
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = title.c_str();
    if (::StartDocW(dc_, &info) <= 0) return Fail(Refused("did not accept the job: "));
    if (::StartPage(dc_) <= 0) {
      const std::string why = Refused("did not accept the page: ");
      ::AbortDoc(dc_);
      return Fail(why);
    }
    open_ = true;
    return true;
  }

  void Blit(int x, int y, int width, int height, const std::uint32_t* pixels,
            int pixelsPerRow) override {
    if (!Stretch(x, y, width, height, pixels, pixelsPerRow, 1, 1)) AbortDoc();
  }

  bool BlitBlocks(int x, int y, int width, int height, const std::uint32_t* topRow,
                  std::ptrdiff_t rowStep, int fx, int fy) override {
    if (Stretch(x, y, width, height, topRow, rowStep, fx, fy)) return true;
    AbortDoc();
    return false;
  }

  bool EndDoc() override {
    if (!open_) return false;  // abandoned on the way: the failure is noted
    open_ = false;
    if (::EndPage(dc_) <= 0) {
      const std::string why = Refused("did not take the page: ");
      ::AbortDoc(dc_);
      return Fail(why);
    }
    if (::EndDoc(dc_) <= 0) return Fail(Refused("did not take the page: "));
    return true;
  }

  void AbortDoc() override {
    if (open_) ::AbortDoc(dc_);
    open_ = false;
  }

 private:
  int Caps(int what) const { return dc_ ? ::GetDeviceCaps(dc_, what) : 0; }

  std::string Refused(const char* what) const {
    return "The printer \"" + name_ + "\" " + what + LastErrorText();
  }
  bool Fail(const std::string& what) {
    if (failure_.empty()) failure_ = what;
    return false;
  }

  // The picture at its own size, each pixel a block of fx x fy dots: the
  // driver enlarges it without smoothing, so no enlarged copy is made here.
  // It goes in tiles (TileSide), each a picture of its own, so that every
  // block keeps its size however the sheet is drawn later.
  bool Stretch(int x, int y, int width, int height, const std::uint32_t* topRow,
               std::ptrdiff_t rowStep, int fx, int fy) {
    if (!open_) return false;
    const int tileX = TileSide(fx), tileY = TileSide(fy);
    ::SetStretchBltMode(dc_, COLORONCOLOR);
    for (int ty = 0; ty < height; ty += tileY) {
      const int rows = std::min(tileY, height - ty);
      for (int tx = 0; tx < width; tx += tileX)
        if (!StretchTile(x + tx * fx, y + ty * fy, tx, std::min(tileX, width - tx), rows,
                         topRow + rowStep * ty, rowStep, fx, fy))
          return false;
    }
    return true;
  }

  // Columns [column, column + columns) of rows rows from topRow. The rows
  // are described in place: a top-down bitmap for rows going forward in
  // memory, a bottom-up one (from its last row) for rows going back, its
  // rows always all of them, so that no system reads the source rectangle's
  // vertical origin differently.
  bool StretchTile(int x, int y, int column, int columns, int rows, const std::uint32_t* topRow,
                   std::ptrdiff_t rowStep, int fx, int fy) {
    const std::ptrdiff_t stride = rowStep < 0 ? -rowStep : rowStep;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = static_cast<LONG>(std::max<std::ptrdiff_t>(stride, column + columns));
    bmi.bmiHeader.biHeight = rowStep < 0 ? rows : -rows;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    const std::uint32_t* bits = rowStep < 0 ? topRow + rowStep * (rows - 1) : topRow;
    const int done = ::StretchDIBits(dc_, x, y, columns * fx, rows * fy, column, 0, columns, rows,
                                     bits, &bmi, DIB_RGB_COLORS, SRCCOPY);
    if (done == 0 || done == static_cast<int>(GDI_ERROR))
      return Fail(Refused("did not accept the page: "));
    return true;
  }

  std::string name_;
  ::HDC dc_ = nullptr;
  bool open_ = false;  // a document and its page are begun
  std::string failure_;
};

}  // namespace

std::vector<SystemPrinter> SystemPrinters() {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  ::EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<SystemPrinter> out;
  if (needed == 0) return out;
  // PRINTER_INFO_4W records and the names they point at, suitably aligned.
  std::vector<std::uint64_t> buffer((needed + 7) / 8);
  if (!::EnumPrintersW(flags, nullptr, 4, reinterpret_cast<BYTE*>(buffer.data()), needed, &needed,
                       &count))
    return out;
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  const std::wstring preferred = DefaultPrinterName();
  for (int pass = 0; pass < 2; ++pass) {
    for (DWORD i = 0; i < count; ++i) {
      if (!info[i].pPrinterName || !*info[i].pPrinterName) continue;
      const bool isDefault = !preferred.empty() && preferred == info[i].pPrinterName;
      if (isDefault != (pass == 0)) continue;
      out.push_back({win32::Utf8FromWide(info[i].pPrinterName), isDefault});
    }
  }
  return out;
}

std::unique_ptr<SystemPrintTarget> OpenSystemPrinter(const std::string& name) {
  return std::make_unique<TSpoolerTarget>(name);
}

}  // namespace plat
