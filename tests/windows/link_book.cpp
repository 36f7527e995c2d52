// windows_link_book OUT: a book whose page 1 holds three linked pictures
// that the Windows reader must refuse to hand to the shell, one under the
// other at (125, 25 + 40 k)-(185, 45 + 40 k) of the left page: an option
// ("-x"), a local file URL and a bare path. The compiler writes no such
// links; a book from elsewhere may.
#include <cstdio>
#include <fstream>

#include "tools/bookwriter/bookwriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: windows_link_book OUT\n");
    return 2;
  }
  BookSpec b;
  b.Header.Title = "Link Book";
  b.Header.BackgroundImage = -1;
  b.Header.FirstDigitImage = 1;
  b.Images.push_back(ImageSpec::Solid(1, 1, 0x00FFFFFF));
  for (int d = 0; d < 10; ++d) b.Images.push_back(ImageSpec::Solid(6, 9, 0x00303030, 9));
  const auto linkImage = static_cast<std::uint16_t>(b.Images.size());
  b.Images.push_back(ImageSpec::Solid(60, 20, 0x000050C0, 20));
  std::vector<std::uint16_t> styles;
  for (const char* link :
       {"-x", "file:///C:/windows/system32/winver.exe", "C:\\windows\\notepad.exe"}) {
    styles.push_back(static_cast<std::uint16_t>(b.Styles.size()));
    b.Styles.push_back(StyleSpec::LinkedPicture(link));
  }
  for (int p = 0; p < 3; ++p) {
    PageSpec page;
    if (p == 1)
      for (std::uint16_t style : styles) {
        LineSpec line = ImageLine(b, {linkImage}, style);
        line.LeftIndent = 100;
        page.Lines.push_back(line);
        page.Lines.push_back(BlankLine());
      }
    page.Lines.push_back(BlankLine());
    b.Pages.push_back(page);
  }
  const std::vector<std::uint8_t> bytes = WriteBook(b);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
