// The drawings of the reader's own pictures, one function per picture.
#pragma once

#include <string>

#include "canvas.h"

namespace artwork {

struct Fonts {
  std::string logo;      // serif, bold italic: the "Quillet" logotype
  std::string text;      // sans, regular: small lettering
  std::string textBold;  // sans, bold: the icon's letter
};

Canvas DrawPrevCorner();
Canvas DrawNextCorner();
Canvas DrawClose();
Canvas DrawMinimize();
Canvas DrawAbout(const Fonts& fonts);
Canvas DrawPrint();
Canvas DrawArrows();
Canvas DrawBack();
Canvas DrawMessage(const Fonts& fonts);
// The program's icon at size x size pixels (32 is the window's own picture).
Canvas DrawMainIcon(const Fonts& fonts, int size = 32);
// The same icon as an SVG document (a 32-unit grid shown at 512 pixels).
std::string MainIconSvg(const Fonts& fonts);
Canvas DrawHandCursor();

}  // namespace artwork
