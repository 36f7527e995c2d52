// Small fixtures for the graphics tests: a section selected into a memory
// context, and a font handle that deletes itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/api.h"

namespace gdi_test {

struct Section {
  plat::HDC dc = nullptr;
  plat::HBITMAP bitmap = nullptr;
  plat::HGDIOBJ old = nullptr;
  std::uint8_t* bits = nullptr;
  int width = 0, height = 0;

  Section(int w, int h, std::uint32_t fill = 0x00FFFFFF) : width(w), height(h) {
    dc = plat::CreateCompatibleDC(nullptr);
    plat::BitmapHeader header;
    header.width = w;
    header.height = h;
    void* p = nullptr;
    bitmap = plat::CreateDIBSection(dc, &header, plat::DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<std::uint8_t*>(p);
    old = plat::SelectObject(dc, bitmap);
    Fill(fill);
  }
  ~Section() {
    plat::SelectObject(dc, old);
    plat::DeleteObject(bitmap);
    plat::DeleteDC(dc);
  }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  // Pixel (x, y), y = 0 the top row: rows are stored bottom-up.
  std::uint32_t& At(int x, int y) {
    return reinterpret_cast<std::uint32_t*>(bits)[(height - 1 - y) * width + x];
  }
  void Fill(std::uint32_t v) {
    auto* p = reinterpret_cast<std::uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i) p[i] = v;
  }
  std::vector<std::uint8_t> Bytes() const {
    return std::vector<std::uint8_t>(bits, bits + static_cast<std::size_t>(width) * height * 4);
  }
  // Columns (ascending) holding any pixel that differs from `background`.
  std::vector<int> InkColumns(std::uint32_t background = 0x00FFFFFF) {
    std::vector<int> columns;
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y)
        if (At(x, y) != background) {
          columns.push_back(x);
          break;
        }
    return columns;
  }
  std::vector<int> InkRows(std::uint32_t background = 0x00FFFFFF) {
    std::vector<int> rows;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) != background) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
};

struct Font {
  plat::HFONT handle = nullptr;
  explicit Font(const std::string& face, int height = -16, int weight = 400, bool italic = false,
                bool underline = false, bool strikeOut = false) {
    plat::FontDescription fd;
    fd.height = height;
    fd.weight = weight;
    fd.italic = italic;
    fd.underline = underline;
    fd.strikeOut = strikeOut;
    fd.charSet = 1;
    std::strncpy(fd.faceName, face.c_str(), sizeof fd.faceName - 1);
    handle = plat::CreateFontIndirectA(&fd);
  }
  ~Font() { plat::DeleteObject(handle); }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
};

// Selects a font into a context for the scope and puts the old one back.
struct Selected {
  plat::HDC dc;
  plat::HGDIOBJ old;
  Selected(plat::HDC d, plat::HFONT f) : dc(d), old(plat::SelectObject(d, f)) {}
  ~Selected() { plat::SelectObject(dc, old); }
};

}  // namespace gdi_test
