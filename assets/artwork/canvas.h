// A tiny vector painter for the interface artwork: shapes are inside-tests
// over continuous coordinates (pixel (i, j) covers [i, i+1) x [j, j+1)),
// sampled on a fixed grid per pixel, and composited with premultiplied
// alpha. Everything is plain double arithmetic, so the same build draws the
// same pixels every time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace artwork {

struct Colour {
  double r = 0, g = 0, b = 0;  // 0..1
};
Colour Hex(std::uint32_t rgb);
Colour Mix(const Colour& a, const Colour& b, double t);  // t = 0: a

using Shape = std::function<bool(double x, double y)>;
using Paint = std::function<Colour(double x, double y)>;

// Shape building blocks.
Shape RoundRect(double x0, double y0, double x1, double y1, double radius);
Shape Capsule(double ax, double ay, double bx, double by, double radius);  // a thick line
Shape Ellipse(double cx, double cy, double rx, double ry);
Shape Polygon(std::vector<std::pair<double, double>> points);  // even-odd
Shape Union(Shape a, Shape b);
Shape Minus(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Mirrored(Shape s, double width);  // x -> width - x

Paint Solid(const Colour& c);
Paint VerticalGradient(double y0, const Colour& top, double y1, const Colour& bottom);
Paint LinearGradient(double x0, double y0, const Colour& from, double x1, double y1,
                     const Colour& to);

class Canvas {
 public:
  Canvas(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Paints shape with paint at the given opacity, 4 x 4 samples per pixel.
  void Fill(const Shape& shape, const Paint& paint, double opacity = 1.0);
  void Fill(const Shape& shape, const Colour& c, double opacity = 1.0) {
    Fill(shape, Solid(c), opacity);
  }
  // Composites a coverage value (0..1) onto pixel (x, y); used for glyphs.
  void Cover(int x, int y, const Colour& c, double coverage);
  // Replaces every pixel with the mirror image left to right.
  void MirrorLeftRight();

  // Straight colour and alpha of a pixel, 0..255 each.
  void PixelAt(int x, int y, std::uint8_t rgba[4]) const;

 private:
  struct Px {
    double r = 0, g = 0, b = 0, a = 0;  // premultiplied
  };
  int width_, height_;
  std::vector<Px> px_;
};

// Text with a TrueType face through FreeType; glyphs are rendered as grey
// coverage and composited in the given colour. Not hinted, so the outcome
// depends only on the font file and the FreeType version.
class Typeface {
 public:
  Typeface(const std::string& file, double pixelSize);
  ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  // Advance width of text in pixels, with kerning, plus tracking per gap.
  double Measure(const std::string& text, double tracking = 0) const;
  // Draws text with its baseline's left end at (x, baseline).
  void Draw(Canvas& canvas, const std::string& text, double x, double baseline, const Colour& c,
            double tracking = 0) const;
  // The outline of text placed as Draw places it, as SVG path data (y down).
  std::string SvgPath(const std::string& text, double x, double baseline) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace artwork
