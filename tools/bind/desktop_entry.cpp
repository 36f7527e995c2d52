#include "tools/bind/desktop_entry.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "base/book_error.h"
#include "base/streams.h"
#include "book/book_file.h"
#include "book/book_model.h"
#include "book/desktop_id.h"
#include "book/interface_pictures.h"
#include "gfx/book_images.h"
#include "styles/styles.h"
#include "tools/bind/cover_icon.h"
#include "book/loader.h"
#include "platform/fonts.h"
#include "tools/common/toolinfo.h"

namespace fs = std::filesystem;

namespace {

// A value of a desktop entry key: one line, with \ and control characters
// written as the format's escapes.
std::string EntryValue(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Remaining control characters are dropped. The cast makes bytes from 0x80 up compare as
        // large values where char is signed, so UTF-8 text is kept.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    }
  }
  return out;
}

// One argument of the Exec key: always quoted, with the characters that are
// special inside quotes escaped and % doubled (field codes), then escaped as
// any other value.
std::string ExecArgument(const std::string& path) {
  // Two layers of escaping apply in this order. The path /a b/50%$x becomes "/a b/50%%\$x" here,
  // and EntryValue then doubles the backslash, giving "/a b/50%%\\$x" in the file.
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return EntryValue(quoted + "\"");
}

std::string Utf8(const std::string& cp1252) {
  return plat::Cp1252ToUtf8(cp1252.data(), cp1252.size());
}

fs::path DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is passed over as if the variable were unset.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  // An empty HOME counts as missing, since the path built from it would be relative to the current
  // directory.
  if (!home || !*home) throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
  return fs::path(home) / ".local" / "share";
}

// Writes 0xAARRGGBB words (straight alpha) as an 8-bit RGBA PNG.
void WriteIconPng(const std::string& path, const std::uint32_t* argb, int width, int height) {
  std::vector<unsigned char> rgba;
  rgba.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int i = 0; i < width * height; ++i) {
    const std::uint32_t p = argb[i];
    rgba.insert(rgba.end(),
                {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                 static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24)});
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  const std::string temp = path + ".writing";
  png_alloc_size_t size = 0;
  std::vector<std::uint8_t> file;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
    file.resize(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr))
      file.clear();
  }
  if (file.empty()) throw std::runtime_error(path + ": the icon cannot be encoded");
  std::string error;
  if (!WriteFileAtomically(path, file, error)) throw std::runtime_error(error);
}

void WriteText(const std::string& path, const std::string& text) {
  std::string error;
  if (!WriteFileAtomically(path, std::vector<std::uint8_t>(text.begin(), text.end()), error))
    throw std::runtime_error(error);
}

}  // namespace

std::string DesktopEntryText(const std::string& title, const std::string& author,
                             const std::string& executable, const std::string& icon) {
  const std::string name = title.empty() ? "Untitled" : title;
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      EntryValue(Utf8(name)) + "\n";
  if (!author.empty() && author != "-")
    text += "Comment=" + EntryValue("By " + Utf8(author)) + "\n";
  text += "Exec=" + ExecArgument(executable) +
          "\n"
          "Icon=" +
          EntryValue(icon) +
          "\n"
          "StartupWMClass=" +
          EntryValue(DesktopId(title)) +
          "\n"
          "Terminal=false\n"
          "Categories=Office;Viewer;\n";
  return text;
}

namespace {

// The book a bound reader (or a book file) carries, loaded with the
// reader's own loader; returns its desktop id.
std::string LoadBookOf(const std::string& path, std::vector<std::uint8_t>& bytes, TBook& book) {
  std::string error;
  if (!ReadBookFile(path, bytes, error)) throw std::runtime_error(error);
  try {
    LoadBookFrom(book, std::make_unique<TPtrFile>(bytes.data(), static_cast<int32_t>(bytes.size())),
                 nullptr);
  } catch (const BookError& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
  return DesktopId(book.Header.Title);
}

// The cover: the largest picture page 0 shows. Empty when it shows none.
TCoverPicture CoverOf(TBook& book) {
  TCoverPicture cover;
  if (book.PageCount() == 0) return cover;
  TPage& page = *book.Pages[0];
  if (!ReadPageLines(page, *book.Source).empty()) return cover;
  const TXif* best = nullptr;
  for (const auto& line : page.Lines)
    for (const auto& item : line->Items) {
      const std::uint8_t kind = book.Tables.Styles.KindOf(item->Style);
      const TImageItem* image = ItemImage(*item, book.Tables);
      if ((kind != skChar && kind != skGif) || !image) continue;
      const TXif* picture = image->Image.get();
      if (picture && picture->Bits &&
          (!best || std::int64_t{picture->Width} * picture->Height >
                        std::int64_t{best->Width} * best->Height))
        best = picture;
    }
  page.Lines.clear();
  if (!best || best->Width <= 0 || best->Height <= 0) return cover;
  cover.Width = best->Width;
  cover.Height = best->Height;
  cover.Rgb.resize(static_cast<size_t>(cover.Width) * static_cast<size_t>(cover.Height));
  // Views are stored bottom-up.
  for (int y = 0; y < cover.Height; ++y)
    std::memcpy(
        cover.Rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(cover.Width),
        best->Bits + static_cast<size_t>(cover.Height - 1 - y) * static_cast<size_t>(best->Stride),
        static_cast<size_t>(cover.Width) * 4);
  return cover;
}

fs::path IconPath(const fs::path& data, int side, const std::string& id) {
  const std::string size = std::to_string(side) + "x" + std::to_string(side);
  return data / "icons" / "hicolor" / size / "apps" / (id + ".png");
}

// Writes the icons of the entry: the cover at each size it is large enough
// for, or without a cover the program's own icon at its sizes.
std::vector<std::string> WriteIcons(TBook& book, const fs::path& data, const std::string& id) {
  std::vector<std::string> written;
  auto write = [&](int side, const std::uint32_t* argb) {
    const fs::path path = IconPath(data, side, id);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    WriteIconPng(path.string(), argb, side, side);
    written.push_back(path.string());
  };
  const TCoverPicture cover = CoverOf(book);
  if (cover.Width > 0) {
    for (int side : IconSizesFor(cover)) write(side, SquareIcon(cover, side).data());
    return written;
  }
  int width = 0, height = 0;
  for (int i = 0; const std::uint32_t* p = MainIconPixelsAt(i, width, height); ++i)
    if (width == height &&
        std::find(std::begin(IconSizes), std::end(IconSizes), width) != std::end(IconSizes))
      write(width, p);
  if (written.empty()) throw std::runtime_error("the program's icon is missing");
  return written;
}

}  // namespace

std::vector<std::string> WriteDesktopEntry(const std::string& executable) {
  std::vector<std::uint8_t> bytes;
  TBook book;
  const std::string id = LoadBookOf(executable, bytes, book);
  const fs::path data = DataHome(), apps = data / "applications";
  std::error_code ec;
  fs::create_directories(apps, ec);
  std::vector<std::string> written = WriteIcons(book, data, id);
  const std::string entry = (apps / (id + ".desktop")).string();
  WriteText(entry, DesktopEntryText(book.Header.Title, book.Header.Author,
                                    fs::absolute(executable).string(), id));
  written.insert(written.begin(), entry);
  return written;
}

std::vector<std::string> RemoveDesktopEntry(const std::string& bookPath) {
  std::vector<std::uint8_t> bytes;
  TBook book;
  const std::string id = LoadBookOf(bookPath, bytes, book);
  const fs::path data = DataHome();
  std::vector<fs::path> candidates = {data / "applications" / (id + ".desktop")};
  for (int side : IconSizes) candidates.push_back(IconPath(data, side, id));
  std::vector<std::string> removed;
  for (const fs::path& path : candidates) {
    std::error_code ec;
    if (fs::remove(path, ec))
      removed.push_back(path.string());
    else if (ec)
      throw std::runtime_error(FileError(path.string(), ec.value()));
  }
  if (removed.empty())
    throw std::runtime_error(bookPath + ": no desktop entry of this book (" + id + ") to remove");
  return removed;
}
