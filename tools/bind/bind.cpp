#include "tools/bind/bind.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <stdexcept>

#include "base/streams.h"
#include "book/book_file.h"
#include "book/book_model.h"
#include "book/carried_fonts.h"
#include "book/book_source.h"
#include "book/loader.h"
#include "dialogs/message_window.h"
#include "platform/api.h"
#include "styles/styles.h"
#include "tools/common/cp1252.h"
#include "tools/common/toolinfo.h"

namespace fs = std::filesystem;

std::string DefaultReaderPath(TBindTarget target) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path folder = self.parent_path();
  const std::vector<fs::path> candidates =
      target == TBindTarget::Windows
          ? std::vector<fs::path>{folder / "quillet-reader.exe",
                                  folder.parent_path() / "share" / "quillet" / "quillet-reader.exe",
                                  folder.parent_path() / "app" / "quillet-reader.exe"}
          : std::vector<fs::path>{folder / "quillet-reader",
                                  folder.parent_path() / "app" / "quillet-reader"};
  for (const fs::path& candidate : candidates)
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  return {};
}

namespace {

// An "MZ" header whose new-header offset leads to "PE\0\0".
bool IsWindowsProgram(const std::vector<unsigned char>& file) {
  if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z') return false;
  const std::size_t pe =
      file[0x3C] | file[0x3D] << 8 | file[0x3E] << 16 | std::size_t{file[0x3F]} << 24;
  return pe <= file.size() - 4 && std::memcmp(file.data() + pe, "PE\0\0", 4) == 0;
}

}  // namespace

std::vector<TWantedFace> FacesOfStyles(const TStyleTable& styles) {
  std::set<TWantedFace> faces;
  faces.insert({MessageFace, false, false});
  for (int i = 0; i < styles.Count(); ++i) {
    const TStyle* style = styles.Get(i);
    if (!style || !style->Font || style->Font->Name.empty()) continue;
    faces.insert({style->Font->Name, (style->Font->Flags & sfBold) != 0,
                  (style->Font->Flags & sfItalic) != 0});
  }
  return {faces.begin(), faces.end()};
}

namespace {

// Folds ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass through unchanged.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string StyleName(const TWantedFace& f) {
  if (f.Bold && f.Italic) return "bold italic";
  if (f.Bold) return "bold";
  if (f.Italic) return "italic";
  return "regular";
}

}  // namespace

std::vector<uint8_t> CollectFonts(const std::vector<TWantedFace>& faces,
                                  std::vector<std::string>& warnings) {
  TCarriedFonts fonts;
  std::map<std::string, uint32_t> fileNumbers;  // path -> index in fonts.Files
  std::set<TCarriedFaceKey> carried;
  for (const TWantedFace& want : faces) {
    const plat::InstalledFont found = plat::FindInstalledFont(want.Family, want.Bold, want.Italic);
    const std::string name = "\"" + Cp1252ToUtf8(want.Family) + "\" " + StyleName(want);
    if (found.file.empty()) {
      warnings.push_back("font " + name +
                         " not found (no font configuration or no fonts on "
                         "this system); the reader will use the system's fonts for it");
      continue;
    }
    // A configuration answers every question, with its default face when it
    // has nothing better. A face of another family that is also the
    // default's is that fallback, not the face asked for; another family of
    // its own is the configuration's stand-in (a metric-compatible alias).
    if (Lower(found.family) != Lower(Cp1252ToUtf8(want.Family))) {
      const plat::InstalledFont fallback =
          plat::FindInstalledFont("\x01no such face", want.Bold, want.Italic);
      if (fallback.file == found.file && fallback.index == found.index) {
        warnings.push_back("font " + name + " is not installed (only the default face \"" +
                           found.family +
                           "\" would stand in); the book does not carry it, and "
                           "the reader will use the system's fonts for it");
        continue;
      }
    }
    auto number = fileNumbers.find(found.file);
    if (number == fileNumbers.end()) {
      std::vector<std::uint8_t> bytes;
      std::string error;
      if (!ReadWholeFile(found.file, bytes, error) || bytes.empty()) {
        warnings.push_back("font " + name + ": " + found.file +
                           " cannot be read; the reader will use the system's fonts for it");
        continue;
      }
      number = fileNumbers.emplace(found.file, static_cast<uint32_t>(fonts.Files.size())).first;
      fonts.Files.emplace_back(bytes.begin(), bytes.end());
    }
    TCarriedFace face;
    face.Family = want.Family;
    face.Bold = want.Bold;
    face.Italic = want.Italic;
    // Styles naming one face in two letter cases ask for it once: the
    // reader takes the first of repeated faces only.
    if (!carried.insert(CarriedFaceKey(face)).second) continue;
    face.Embolden = found.embolden;
    face.Oblique = found.oblique;
    face.File = number->second;
    face.Index = static_cast<uint32_t>(found.index);
    fonts.Faces.push_back(face);
  }
  if (fonts.Faces.empty()) return {};
  return WriteCarriedFonts(fonts);
}

void BindBookFile(const std::string& bookPath, const std::string& readerPath,
                  const std::string& outPath, std::vector<std::string>& warnings,
                  TBindTarget target) {
  std::vector<unsigned char> bytes;
  std::string error;
  if (!ReadBookFile(bookPath, bytes, error)) throw std::runtime_error(error);
  std::vector<uint8_t> fonts;
  if (bytes.size() > size_t(INT32_MAX)) throw std::runtime_error(bookPath + ": too long a book");
  {
    // The reader would refuse a book its loader cannot read; so do we.
    TBook book;
    try {
      LoadBookFrom(book,
                   std::make_unique<TPtrFile>(bytes.data(), static_cast<int32_t>(bytes.size())),
                   nullptr);
    } catch (const BookError& e) {
      throw std::runtime_error(bookPath + ": the reader cannot open this book: " + e.what());
    }
    // Nor a page it would show empty.
    for (std::int32_t p = 0; p < book.PageCount(); ++p) {
      TPage& page = *book.Pages[static_cast<size_t>(p)];
      const std::string why = ReadPageLines(page, *book.Source);
      page.Lines.clear();
      if (!why.empty())
        throw std::runtime_error(bookPath + ": the reader shows page " + std::to_string(p) +
                                 " empty: " + why);
    }
    fonts = CollectFonts(FacesOfStyles(book.Tables.Styles), warnings);
  }
  std::vector<unsigned char> head;
  if (!ReadWholeFile(readerPath, head, error)) throw std::runtime_error(error);
  if (target == TBindTarget::Windows) {
    if (!IsWindowsProgram(head)) throw std::runtime_error(readerPath + ": not a Windows program");
  } else if (head.size() < 4 || std::memcmp(head.data(),
                                            "\x7f"
                                            "ELF",
                                            4) != 0) {
    throw std::runtime_error(readerPath + ": not an executable program");
  }
  std::error_code ec;
  if (outPath != "-" && fs::exists(outPath, ec) && fs::equivalent(readerPath, outPath, ec))
    throw std::runtime_error(outPath + ": the output would replace the bare reader");
  BindBook(readerPath, bytes, fonts, outPath);
  // Executable for whoever may run the reader, whatever the reader's mode.
  if (outPath != "-")
    fs::permissions(outPath, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
}
