// The book every scenario runs on: a 680 x 450 book of spreads like the
// sample (margins 25, 25, 365, 35; the cover alone, then pairs), printable,
// twelve pages on white. Each page shows a coloured marker picture of its
// own at (125, 25) of its column. Page 1 also holds three linked pictures:
// at (125, 65)-(185, 85) a link out of the book, at (125, 95)-(185, 115) one
// to the anchor "last" on page 11, and below them a link to a
// local file, which no book may open.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tools/bookwriter/bookwriter.h"

namespace scenario {

inline constexpr const char* OutsideLink = "https://example.org/quillet-scenario";
inline constexpr const char* RefusedLink = "file:///etc/passwd";

inline bool WriteScenarioBook(const std::string& path) {
  BookSpec b;
  b.Header.Title = "Scenario Book";
  b.Header.BackgroundImage = -1;
  b.Header.FirstDigitImage = 1;
  b.Header.ShowPrint = 1;
  b.Images.push_back(ImageSpec::Solid(1, 1, 0x00FFFFFF));
  for (int d = 0; d < 10; ++d) b.Images.push_back(ImageSpec::Solid(6, 9, 0x00303030, 9));
  const int pages = 12;
  for (int p = 0; p < pages; ++p)
    b.Images.push_back(
        ImageSpec::Solid(40, 30, 0x00A00000u | static_cast<std::uint32_t>(p * 20) << 8, 30));
  const auto linkImage = static_cast<std::uint16_t>(b.Images.size());
  b.Images.push_back(ImageSpec::Solid(60, 20, 0x000050C0, 20));
  const auto outside = static_cast<std::uint16_t>(b.Styles.size());
  b.Styles.push_back(StyleSpec::LinkedPicture(OutsideLink));
  const auto inside = static_cast<std::uint16_t>(b.Styles.size());
  b.Styles.push_back(StyleSpec::LinkedPicture("#last"));
  const auto refused = static_cast<std::uint16_t>(b.Styles.size());
  b.Styles.push_back(StyleSpec::LinkedPicture(RefusedLink));
  b.Anchors = {{"last", pages - 1}};
  for (int p = 0; p < pages; ++p) {
    PageSpec page;
    LineSpec marker = ImageLine(b, {static_cast<std::uint16_t>(11 + p)}, 2);
    marker.LeftIndent = 100;
    page.Lines.push_back(marker);
    if (p == 1) {
      page.Lines.push_back(BlankLine());
      for (std::uint16_t style : {outside, inside, refused}) {
        LineSpec link = ImageLine(b, {linkImage}, style);
        link.LeftIndent = 100;
        page.Lines.push_back(link);
        page.Lines.push_back(BlankLine());
      }
    }
    b.Pages.push_back(page);
  }
  const std::vector<std::uint8_t> bytes = WriteBook(b);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace scenario
