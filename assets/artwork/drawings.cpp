// Our interface artwork. One palette for all pictures: slate frames, a
// white-to-pale-grey button face, dark slate glyphs and the deep blue ink of
// the logotype with a terracotta quill stroke.
//
// Pictures 1 to 8 go into the control overlay, where the pixel value 0 (pure
// black) is transparent: everything outside a shape stays exactly 0, and no
// drawn pixel may come out as 0 (the finisher in main.cpp lifts it to 1).
#include "drawings.h"

#include <cmath>
#include <cstdio>

#include "assets/pictures.h"

namespace artwork {
namespace {

const Colour Frame = Hex(0x3A4350);
const Colour FaceTop = Hex(0xFFFFFF);
const Colour FaceBottom = Hex(0xDCE1E7);
const Colour Glyph = Hex(0x2B3440);
const Colour Ink = Hex(LogoInk);
const Colour Quill = Hex(0xB4532A);
const Colour White = Hex(0xFFFFFF);

// A framed button face filling [x0, x1) x [y0, y1).
void FramedFace(Canvas& c, double x0, double y0, double x1, double y1, double radius,
                double frame) {
  c.Fill(RoundRect(x0, y0, x1, y1, radius), Frame);
  c.Fill(RoundRect(x0 + frame, y0 + frame, x1 - frame, y1 - frame, std::max(radius - frame, 0.5)),
         VerticalGradient(y0, FaceTop, y1, FaceBottom));
}

// A quill: a slim leaf-shaped vane along a curve from the nib (x, y) up to
// the right, with its shaft; unit scales the shaft's fixed sizes.
struct QuillShape {
  std::vector<std::pair<double, double>> vane;
  double shaftX0, shaftY0, shaftX1, shaftY1, shaftRadius;
};

QuillShape QuillAt(double x, double y, double length, double unit) {
  QuillShape q;
  const int steps = 16;
  for (int i = 0; i <= steps; ++i) {  // upper edge
    const double t = double(i) / steps;
    const double w = std::sin(t * M_PI) * length * 0.16 * (0.4 + 0.6 * t);
    q.vane.emplace_back(x + t * length * 0.55 - w * 0.5, y - t * length * 0.85 - w * 0.35);
  }
  for (int i = steps; i >= 0; --i) {  // lower edge
    const double t = double(i) / steps;
    const double w = std::sin(t * M_PI) * length * 0.12 * (0.4 + 0.6 * t);
    q.vane.emplace_back(x + t * length * 0.55 + w * 0.6, y - t * length * 0.85 + w * 0.3);
  }
  q.shaftX0 = x - 0.6 * unit;
  q.shaftY0 = y + 1.6 * unit;
  q.shaftX1 = x + length * 0.52;
  q.shaftY1 = y - length * 0.82;
  q.shaftRadius = 0.45 * unit;
  return q;
}

constexpr double ShaftOpacity = 0.55;

void DrawQuill(Canvas& c, double x, double y, double length, const Colour& colour,
               double unit = 1) {
  const QuillShape q = QuillAt(x, y, length, unit);
  c.Fill(Polygon(q.vane), colour);
  c.Fill(Capsule(q.shaftX0, q.shaftY0, q.shaftX1, q.shaftY1, q.shaftRadius), White, ShaftOpacity);
}

// The logotype: "Quillet" in the serif face with a quill beside it.
// (x, baseline) is the left end of the word's baseline.
void DrawLogotype(Canvas& c, const Fonts& fonts, double x, double baseline, double size) {
  Typeface logo(fonts.logo, size);
  logo.Draw(c, "Quillet", x, baseline, Ink, -0.02 * size);
  const double width = logo.Measure("Quillet", -0.02 * size);
  DrawQuill(c, x + width + size * 0.08, baseline + size * 0.05, size * 0.9, Quill);
}

double LogotypeWidth(const Fonts& fonts, double size) {
  Typeface logo(fonts.logo, size);
  return logo.Measure("Quillet", -0.02 * size) + size * 0.08 + size * 0.9 * 0.62;
}

// A filled triangle.
Shape Triangle(double ax, double ay, double bx, double by, double cx, double cy) {
  return Polygon({{ax, ay}, {bx, by}, {cx, cy}});
}

// A chevron (two strokes meeting at the tip), pointing left when dir < 0.
void Chevron(Canvas& c, double tipX, double tipY, double size, double dir, const Colour& colour,
             double weight) {
  const double backX = tipX - dir * size;
  c.Fill(Union(Capsule(tipX, tipY, backX, tipY - size, weight),
               Capsule(tipX, tipY, backX, tipY + size, weight)),
         colour);
}

}  // namespace

// The bottom-left corner of a page folded up along the diagonal from (0, 3)
// to (44, 47): below the fold the darker leaf beneath shows, above it lies
// the folded flap, whose tip is at (44, 3). A chevron on the flap points to
// the previous page; a soft shadow falls on the page beyond the flap.
Canvas DrawPrevCorner() {
  Canvas c(47, 47);
  // Shadow of the flap on the page (the strips right of and above it).
  for (int i = 3; i >= 1; --i) {
    const double d = i * 0.9;
    c.Fill(Triangle(0, 3 - d, 44 + d + 0.6, 47, 44 + d + 0.6, 3 - d), Hex(0x6E7580),
           0.16 + 0.05 * (3 - i));
  }
  // The leaf beneath, where the corner was: darker towards the corner.
  c.Fill(Triangle(0, 3, 0, 47, 44, 47),
         LinearGradient(22, 25, Hex(0xB9BEC6), 0, 47, Hex(0x7F8691)));
  // The fold casts a thin shadow onto the leaf beneath.
  c.Fill(Intersect(Triangle(0, 3, 0, 47, 44, 47), Capsule(0, 3, 44, 47, 2.2)), Hex(0x5D636D), 0.45);
  // The flap: the back of the page, lit from its tip, darker at the fold.
  const Shape flap = Triangle(0, 3, 44, 47, 44, 3);
  c.Fill(flap, Hex(0x7C838E));
  c.Fill(Triangle(1.4, 4, 43, 45.6, 43, 4),
         LinearGradient(44, 3, Hex(0xFFFFFF), 22, 25, Hex(0xDDE1E6)));
  // A crease highlight along the fold.
  c.Fill(Intersect(flap, Capsule(0, 3, 44, 47, 1.4)), Hex(0xC4C9D0));
  Chevron(c, 28.5, 17.5, 5.0, -1, Hex(0x56606D), 1.25);
  return c;
}

Canvas DrawNextCorner() {
  Canvas c = DrawPrevCorner();
  c.MirrorLeftRight();  // the fold, shadow and chevron all turn to the right
  return c;
}

// A cross in a framed square.
Canvas DrawClose() {
  Canvas c(54, 54);
  FramedFace(c, 4, 4, 50, 50, 5, 2);
  const double a = 18.5, b = 35.5;
  c.Fill(Union(Capsule(a, a, b, b, 2.7), Capsule(b, a, a, b, 2.7)), Glyph);
  return c;
}

// A bar at the bottom of a framed square.
Canvas DrawMinimize() {
  Canvas c(54, 54);
  FramedFace(c, 4, 4, 50, 50, 5, 2);
  c.Fill(RoundRect(17, 33, 37, 38.5, 1.2), Glyph);
  return c;
}

// The logotype in a framed box, with "about" lettered below it.
Canvas DrawAbout(const Fonts& fonts) {
  Canvas c(104, 53);
  FramedFace(c, 1, 1, 103, 52, 5, 1.5);
  const double size = 25;
  const double width = LogotypeWidth(fonts, size);
  DrawLogotype(c, fonts, (104 - width) / 2, 32, size);
  c.Fill(RoundRect(22, 36.6, 82, 37.4, 0.4), Hex(0xA9B1BC));
  Typeface small(fonts.text, 8.5);
  const std::string word = "ABOUT";
  const double tracking = 1.6;
  small.Draw(c, word, (104 - small.Measure(word, tracking)) / 2, 46.5, Hex(0x55606E), tracking);
  return c;
}

namespace {
// A small framed button for the left edge: 23 x 23.
Canvas SmallButton() {
  Canvas c(23, 23);
  FramedFace(c, 0.5, 0.5, 22.5, 22.5, 3, 1.1);
  return c;
}
}  // namespace

// A printer: paper going in at the top, the body with a light, and a printed
// sheet coming out at the front.
Canvas DrawPrint() {
  Canvas c = SmallButton();
  c.Fill(RoundRect(7, 4, 16, 10, 0.6), Glyph);
  c.Fill(RoundRect(8, 5, 15, 10, 0.3), White);
  c.Fill(RoundRect(4, 9, 19, 16.5, 1.6), Glyph);
  c.Fill(RoundRect(15.5, 10.6, 17.4, 12.2, 0.5), Hex(0x5FB85A));
  c.Fill(RoundRect(6.5, 14, 16.5, 19.5, 0.6), Glyph);
  c.Fill(RoundRect(7.5, 14, 15.5, 18.5, 0.3), White);
  c.Fill(RoundRect(8.6, 15.4, 14.4, 15.9, 0.2), Hex(0x8A939E));
  c.Fill(RoundRect(8.6, 16.9, 13, 17.4, 0.2), Hex(0x8A939E));
  return c;
}

// Four arrows pointing out from a small square in the middle.
Canvas DrawArrows() {
  Canvas c = SmallButton();
  const double m = 11.5;
  c.Fill(RoundRect(m - 2.2, m - 2.2, m + 2.2, m + 2.2, 0.5), Glyph);
  c.Fill(Triangle(m, 2.6, m - 3.4, 6.6, m + 3.4, 6.6), Glyph);     // up
  c.Fill(Triangle(m, 20.4, m - 3.4, 16.4, m + 3.4, 16.4), Glyph);  // down
  c.Fill(Triangle(2.6, m, 6.6, m - 3.4, 6.6, m + 3.4), Glyph);     // left
  c.Fill(Triangle(20.4, m, 16.4, m - 3.4, 16.4, m + 3.4), Glyph);  // right
  return c;
}

// An arrow pointing left.
Canvas DrawBack() {
  Canvas c = SmallButton();
  c.Fill(Union(Triangle(4, 11.5, 11, 5, 11, 18), RoundRect(10, 9.3, 18.5, 13.7, 0.8)), Glyph);
  return c;
}

// The message background: a white field in a one-pixel black frame, the
// logotype in a grey block at the top left, our address at the top right,
// and grey rules above and below the message area.
Canvas DrawMessage(const Fonts& fonts) {
  Canvas c(390, 158);
  const Colour grey = Hex(MessageBlockGrey);
  c.Fill(RoundRect(0, 0, 390, 158, 0), Hex(0x000000));
  c.Fill(RoundRect(1, 1, 389, 157, 0), White);
  c.Fill(RoundRect(10, 10, 150, 53, 0), grey);
  const double size = 26;
  DrawLogotype(c, fonts, 10 + (140 - LogotypeWidth(fonts, size)) / 2, 40, size);
  Typeface address(fonts.text, 11);
  const std::string web = "www.quillet.example";
  address.Draw(c, web, 379 - address.Measure(web), 24, Hex(0x4A5361));
  Typeface tagline(fonts.text, 9);
  const std::string line = "the quiet e-book reader";
  tagline.Draw(c, line, 379 - tagline.Measure(line), 38, Hex(0x8A939E));
  c.Fill(RoundRect(10, 57, 379, 59, 0), grey);    // rule above the message
  c.Fill(RoundRect(10, 144, 379, 147, 0), grey);  // rule below it, under the buttons
  return c;
}

// The program's icon: a deep blue rounded square with a white "Q" and a
// terracotta quill crossing its tail. Designed on a 32 x 32 grid; the
// raster sizes and the scalable form are drawn from the one description
// below.
namespace {
constexpr double IconGrid = 32;
struct IconBox {
  double x0, y0, x1, y1, radius;
};
constexpr IconBox IconTile{1, 1, 31, 31, 6.5};
constexpr IconBox IconSheen{1, 1, 31, 16, 6.5};  // a faint light on the upper half
constexpr double IconSheenOpacity = 0.07;
constexpr std::uint32_t IconTop = 0x34558A, IconBottom = 0x172A47, IconQuill = 0xE07A4C;
constexpr double IconLetterSize = 25, IconLetterShift = -0.5, IconBaseline = 24.5;
constexpr double IconQuillX = 19.5, IconQuillY = 28.5, IconQuillLength = 15;

// Where the letter starts, at scale s (grid units to pixels).
double IconLetterX(const Typeface& face, double s) {
  return (IconGrid * s - face.Measure("Q")) / 2 + IconLetterShift * s;
}
}  // namespace

Canvas DrawMainIcon(const Fonts& fonts, int size) {
  Canvas c(size, size);
  const double s = size / IconGrid;
  const auto box = [s](const IconBox& b) {
    return RoundRect(b.x0 * s, b.y0 * s, b.x1 * s, b.y1 * s, b.radius * s);
  };
  c.Fill(box(IconTile),
         VerticalGradient(IconTile.y0 * s, Hex(IconTop), IconTile.y1 * s, Hex(IconBottom)));
  c.Fill(box(IconSheen), White, IconSheenOpacity);
  Typeface q(fonts.logo, IconLetterSize * s);
  q.Draw(c, "Q", IconLetterX(q, s), IconBaseline * s, White);
  DrawQuill(c, IconQuillX * s, IconQuillY * s, IconQuillLength * s, Hex(IconQuill), s);
  return c;
}

namespace {
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string t = buf;
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t == "-0" ? "0" : t;
}

std::string HexText(std::uint32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFF);
  return buf;
}

std::string SvgRect(const IconBox& b, const std::string& fill, double opacity) {
  std::string e = "  <rect x=\"" + Num(b.x0) + "\" y=\"" + Num(b.y0) + "\" width=\"" +
                  Num(b.x1 - b.x0) + "\" height=\"" + Num(b.y1 - b.y0) + "\" rx=\"" +
                  Num(b.radius) + "\" fill=\"" + fill + "\"";
  if (opacity < 1) e += " fill-opacity=\"" + Num(opacity) + "\"";
  return e + "/>\n";
}
}  // namespace

std::string MainIconSvg(const Fonts& fonts) {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- Drawn by quillet-artwork from assets/artwork/drawings.cpp; do not edit. -->\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 32 "
      "32\">\n"
      "  <defs>\n"
      "    <linearGradient id=\"tile\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" +
      Num(IconTile.y0) + "\" x2=\"0\" y2=\"" + Num(IconTile.y1) +
      "\">\n"
      "      <stop offset=\"0\" stop-color=\"" +
      HexText(IconTop) +
      "\"/>\n"
      "      <stop offset=\"1\" stop-color=\"" +
      HexText(IconBottom) +
      "\"/>\n"
      "    </linearGradient>\n"
      "  </defs>\n";
  svg += SvgRect(IconTile, "url(#tile)", 1);
  svg += SvgRect(IconSheen, "#FFFFFF", IconSheenOpacity);
  Typeface q(fonts.logo, IconLetterSize);
  svg +=
      "  <path fill=\"#FFFFFF\" d=\"" + q.SvgPath("Q", IconLetterX(q, 1), IconBaseline) + "\"/>\n";
  const QuillShape quill = QuillAt(IconQuillX, IconQuillY, IconQuillLength, 1);
  svg += "  <polygon fill=\"" + HexText(IconQuill) + "\" points=\"";
  for (std::size_t i = 0; i < quill.vane.size(); ++i)
    svg += (i ? " " : "") + Num(quill.vane[i].first) + "," + Num(quill.vane[i].second);
  svg += "\"/>\n";
  svg += "  <line x1=\"" + Num(quill.shaftX0) + "\" y1=\"" + Num(quill.shaftY0) + "\" x2=\"" +
         Num(quill.shaftX1) + "\" y2=\"" + Num(quill.shaftY1) +
         "\" stroke=\"#FFFFFF\" stroke-opacity=\"" + Num(ShaftOpacity) + "\" stroke-width=\"" +
         Num(2 * quill.shaftRadius) + "\" stroke-linecap=\"round\"/>\n";
  return svg + "</svg>\n";
}

// A pointing hand, white with a black outline, the index finger up; the hot
// spot is the fingertip (see PictureFormats).
Canvas DrawHandCursor() {
  Canvas c(32, 32);
  const Shape index = Capsule(11.5, 4, 11.5, 16, 2.5);
  const Shape middle = Capsule(16.2, 12, 16.2, 17, 2.1);
  const Shape ring = Capsule(20.5, 13, 20.5, 18, 2.0);
  const Shape little = Capsule(24.4, 14.5, 24.4, 19, 1.8);
  const Shape thumb = Capsule(5.2, 16.5, 9.5, 22.5, 2.2);
  const Shape palm = RoundRect(9, 15, 26.4, 29, 5);
  const Shape hand = Union(Union(Union(index, middle), Union(ring, little)), Union(thumb, palm));
  const Shape outline = [hand](double x, double y) {
    for (int k = 0; k < 8; ++k) {
      const double a = k * M_PI / 4;
      if (hand(x + 1.25 * std::cos(a), y + 1.25 * std::sin(a))) return true;
    }
    return hand(x, y);
  };
  c.Fill(outline, Hex(0x000000));
  c.Fill(hand, White);
  // Creases between the fingers.
  for (double x : {14.0, 18.35, 22.45}) c.Fill(Capsule(x, 12, x, 17.5, 0.45), Hex(0x000000));
  return c;
}

}  // namespace artwork
