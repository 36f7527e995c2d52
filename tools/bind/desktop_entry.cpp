#include "tools/bind/desktop_entry.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "base/book_error.h"
#include "base/streams.h"
#include "book/book_model.h"
#include "book/interface_pictures.h"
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
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    }
  }
  return out;
}

// One argument of the Exec key: always quoted, with the characters that are
// special inside quotes escaped and % doubled (field codes), then escaped as
// any other value.
std::string ExecArgument(const std::string& path) {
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
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
  return fs::path(home) / ".local" / "share";
}

// Writes 0xAARRGGBB words (straight alpha) as an 8-bit RGBA PNG.
void WriteIconPng(const std::string& path, const std::uint32_t* argb, int width, int height) {
  std::vector<unsigned char> rgba;
  rgba.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int i = 0; i < width * height; ++i) {
    const std::uint32_t p = argb[i];
    rgba.insert(rgba.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                             static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24)});
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  const std::string temp = path + ".writing";
  if (!png_image_write_to_file(&image, temp.c_str(), 0, rgba.data(), 0, nullptr)) {
    std::remove(temp.c_str());
    throw std::runtime_error("cannot write " + path);
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) throw std::runtime_error("cannot write " + path + ": " + ec.message());
}

void WriteText(const std::string& path, const std::string& text) {
  std::string error;
  if (!WriteFileAtomically(path, std::vector<unsigned char>(text.begin(), text.end()), error))
    throw std::runtime_error(error);
}

}  // namespace

std::string DesktopId(const std::string& title) {
  std::string id;
  bool gap = false;
  for (char c : title) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')) {
      if (gap && !id.empty()) id += '-';
      id += static_cast<char>(u >= 'A' && u <= 'Z' ? u + 32 : u);
      gap = false;
    } else {
      gap = true;
    }
    if (id.size() >= 64) break;
  }
  return "quillet-book-" + (id.empty() ? std::string("book") : id);
}

std::string DesktopEntryText(const std::string& title, const std::string& author,
                             const std::string& executable, const std::string& iconPath) {
  const std::string name = title.empty() ? "Untitled" : title;
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" + EntryValue(Utf8(name)) + "\n";
  if (!author.empty() && author != "-") text += "Comment=" + EntryValue("By " + Utf8(author)) + "\n";
  text += "Exec=" + ExecArgument(executable) + "\n"
          "Icon=" + EntryValue(iconPath) + "\n"
          "Terminal=false\n"
          "Categories=Office;Viewer;\n";
  return text;
}

std::vector<std::string> WriteDesktopEntry(const std::string& bookPath, const std::string& executable) {
  std::vector<unsigned char> bytes;
  std::string error;
  if (!ReadWholeFile(bookPath, bytes, error)) throw std::runtime_error(error);
  TBook book;
  try {
    LoadBookFrom(book, std::make_unique<TPtrFile>(bytes.data(), static_cast<int32_t>(bytes.size())), nullptr);
  } catch (const BookError& e) {
    throw std::runtime_error(bookPath + ": " + e.what());
  }
  const std::string id = DesktopId(book.Header.Title);
  const fs::path data = DataHome();
  const fs::path icons = data / "icons" / "hicolor" / "128x128" / "apps";
  const fs::path apps = data / "applications";
  std::error_code ec;
  fs::create_directories(icons, ec);
  fs::create_directories(apps, ec);
  int width = 0, height = 0;
  const std::uint32_t* pixels = nullptr;
  for (int i = 0; const std::uint32_t* p = MainIconPixelsAt(i, width, height); ++i)
    if (width == 128) {
      pixels = p;
      break;
    }
  if (!pixels) throw std::runtime_error("the program's icon is missing");
  const std::string icon = (icons / (id + ".png")).string();
  WriteIconPng(icon, pixels, width, height);
  const std::string entry = (apps / (id + ".desktop")).string();
  WriteText(entry, DesktopEntryText(book.Header.Title, book.Header.Author, fs::absolute(executable).string(), icon));
  return {entry, icon};
}
