// Sampling, compositing and glyph rendering for the artwork generator.
#include "canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace artwork {

// Takes 0xRRGGBB and masks off higher bits: 0xFF8000 gives r = 1, g = 128 / 255 and b = 0.
Colour Hex(std::uint32_t rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

Colour Mix(const Colour& a, const Colour& b, double t) {
  // Gradients pass t outside 0..1 for samples beyond their ends; clamping makes them hold the end
  // colour there.
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Shape RoundRect(double x0, double y0, double x1, double y1, double radius) {
  return [=](double x, double y) {
    // Half-open like the pixels, so two rectangles that share an edge never both claim a sample.
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
    // (cx, cy) is the nearest point of the rectangle inset by radius, so only the corners get cut.
    // With corner (0, 0) and radius 2, (1, 1) is 1.41 from (2, 2) and inside, while (0.2, 0.2) is
    // 2.55 away and outside. The radius must not exceed half the shorter side, or clamp gets
    // crossed limits.
    const double cx = std::clamp(x, x0 + radius, x1 - radius);
    const double cy = std::clamp(y, y0 + radius, y1 - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
}

Shape Capsule(double ax, double ay, double bx, double by, double radius) {
  return [=](double x, double y) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // t places the sample's projection along the segment, and clamping it gives the round ends. A
    // segment of no length becomes a disc.
    double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = ax + t * dx - x, py = ay + t * dy - y;
    return px * px + py * py <= radius * radius;
  };
}

Shape Ellipse(double cx, double cy, double rx, double ry) {
  return [=](double x, double y) {
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1.0;
  };
}

Shape Polygon(std::vector<std::pair<double, double>> points) {
  return [points = std::move(points)](double x, double y) {
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const auto [xi, yi] = points[i];
      const auto [xj, yj] = points[j];
      // Counts edges crossed by a ray going right from the sample. The first test skips horizontal
      // edges, so the division never meets yj == yi, and it counts a shared vertex consistently.
      // For the edge (0, 0)-(4, 4) and sample (1, 2) the crossing is at x = 2, so inside flips.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  };
}

// The operands are captured by value, so a combined shape stays usable after they are gone.
Shape Union(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) || b(x, y); };
}
Shape Minus(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) && !b(x, y); };
}
Shape Intersect(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) && b(x, y); };
}
Shape Mirrored(Shape s, double width) {
  return [=](double x, double y) { return s(width - x, y); };
}

Paint Solid(const Colour& c) {
  return [=](double, double) { return c; };
}

Paint VerticalGradient(double y0, const Colour& top, double y1, const Colour& bottom) {
  return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

Paint LinearGradient(double x0, double y0, const Colour& from, double x1, double y1,
                     const Colour& to) {
  const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  return [=](double x, double y) { return Mix(from, to, ((x - x0) * dx + (y - y0) * dy) / len2); };
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), px_(static_cast<size_t>(width) * height) {}

// Tests every pixel of the canvas, however small the shape, then leaves the blending to Cover.
void Canvas::Fill(const Shape& shape, const Paint& paint, double opacity) {
  constexpr int N = 4;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      int hits = 0;
      Colour sum;
      for (int sy = 0; sy < N; ++sy) {
        for (int sx = 0; sx < N; ++sx) {
          // Samples sit at the centres of the 4 x 4 cells: 0.125, 0.375, 0.625 and 0.875 into the
          // pixel.
          const double fx = x + (sx + 0.5) / N, fy = y + (sy + 0.5) / N;
          if (!shape(fx, fy)) continue;
          const Colour c = paint(fx, fy);
          sum.r += c.r, sum.g += c.g, sum.b += c.b;
          ++hits;
        }
      }
      if (hits == 0) continue;
      // Averages over the hits alone, so an edge pixel keeps the paint's full colour and only its
      // coverage drops: 4 hits of 16 at opacity 0.5 give 0.125.
      const Colour mean{sum.r / hits, sum.g / hits, sum.b / hits};
      Cover(x, y, mean, opacity * hits / double(N * N));
    }
  }
}

void Canvas::Cover(int x, int y, const Colour& c, double coverage) {
  // Draw relies on this clipping for glyphs that reach over the canvas edge.
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
  coverage = std::min(coverage, 1.0);
  Px& p = px_[static_cast<size_t>(y) * width_ + x];
  const double keep = 1.0 - coverage;
  // Source-over: c is straight and gets multiplied here, while p already is premultiplied.
  // Covering an empty pixel twice with 0.5 gives alpha 0.5, then 0.75.
  p.r = c.r * coverage + p.r * keep;
  p.g = c.g * coverage + p.g * keep;
  p.b = c.b * coverage + p.b * keep;
  p.a = coverage + p.a * keep;
}

void Canvas::MirrorLeftRight() {
  for (int y = 0; y < height_; ++y) {
    auto row = px_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    std::reverse(row, row + width_);
  }
}

// Unlike Cover this checks no bounds; x and y must lie on the canvas.
void Canvas::PixelAt(int x, int y, std::uint8_t rgba[4]) const {
  const Px& p = px_[static_cast<size_t>(y) * width_ + x];
  auto byte = [](double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  rgba[3] = byte(p.a);
  // Nothing was painted here, so there is no colour to recover and dividing by alpha would fail.
  if (p.a <= 0) {
    rgba[0] = rgba[1] = rgba[2] = 0;
    return;
  }
  rgba[0] = byte(p.r / p.a);
  rgba[1] = byte(p.g / p.a);
  rgba[2] = byte(p.b / p.a);
}

struct Typeface::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Impl() {
    // The face goes first, because FT_Done_FreeType also destroys the faces that belong to the
    // library.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// When a step throws, ~Typeface does not run, but impl_ is already built and its destructor
// releases whatever was opened.
Typeface::Typeface(const std::string& file, double pixelSize) : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->library) != 0) throw std::runtime_error("FreeType did not start");
  if (FT_New_Face(impl_->library, file.c_str(), 0, &impl_->face) != 0)
    throw std::runtime_error("cannot open font " + file);
  // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: 8.5 becomes 544. Width 0
  // means the same as the height.
  FT_Set_Char_Size(impl_->face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Typeface::~Typeface() = default;

namespace {
// NO_BITMAP keeps embedded bitmaps out: Draw shifts the outline and SvgPath decomposes it, so both
// need one.
constexpr FT_Int32 LoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

double KerningBetween(FT_Face face, FT_UInt left, FT_UInt right) {
  // Glyph 0 on the left means the start of the text or a character the font lacks.
  if (!left || !FT_HAS_KERNING(face)) return 0;
  FT_Vector k{};
  FT_Get_Kerning(face, left, right, FT_KERNING_UNFITTED, &k);
  return k.x / 64.0;
}

// Calls visit(slot, pen) for every glyph of text that loads, pen being
// where its origin sits; returns the pen after the last glyph. Kerning comes
// before each glyph and tracking between glyphs, also next to a glyph that
// did not load, so Measure and Draw always agree on where text ends.
template <typename Visit>
double WalkGlyphs(FT_Face face, const std::string& text, double pen, double tracking, Visit visit) {
  FT_UInt previous = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(text[i]));
    pen += KerningBetween(face, previous, index);
    previous = index;
    if (FT_Load_Glyph(face, index, LoadFlags) == 0) {
      visit(face->glyph, pen);
      pen += face->glyph->linearHoriAdvance / 65536.0;
    }
    if (i + 1 < text.size()) pen += tracking;
  }
  return pen;
}
}  // namespace

double Typeface::Measure(const std::string& text, double tracking) const {
  return WalkGlyphs(impl_->face, text, 0, tracking, [](FT_GlyphSlot, double) {});
}

void Typeface::Draw(Canvas& canvas, const std::string& text, double x, double baseline,
                    const Colour& c, double tracking) const {
  WalkGlyphs(impl_->face, text, x, tracking, [&](FT_GlyphSlot slot, double pen) {
    // Whole pixels position the bitmap and the rest shifts the outline: pen 12.25 gives ox 12 and
    // a shift of 16 / 64. The vertical shift is negated because FreeType's y points up.
    const int ox = static_cast<int>(std::floor(pen));
    const int oy = static_cast<int>(std::floor(baseline));
    // Sub-pixel placement: move the outline by the fractional part.
    FT_Outline_Translate(&slot->outline, std::lround((pen - ox) * 64),
                         -std::lround((baseline - oy) * 64));
    // Leaves only this glyph out; the walk still advances past it.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
      // Rows are pitch bytes apart, which can differ from width.
      const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
      for (unsigned col = 0; col < bm.width; ++col) {
        // bitmap_top counts upwards from the baseline to the top row, hence the subtraction.
        if (src[col])
          canvas.Cover(ox + slot->bitmap_left + static_cast<int>(col),
                       oy - slot->bitmap_top + static_cast<int>(row), c, src[col] / 255.0);
      }
    }
  });
}

namespace {
// Collects one glyph's outline as SVG path data. FreeType's callbacks are plain functions, so the
// writer travels through the user pointer; returning 0 lets the decomposition go on.
struct PathWriter {
  std::string d;
  double x = 0, baseline = 0;
  void Point(const FT_Vector* v) {
    char buf[64];
    // Converts 1/64 pixel units and flips y: with x = 10 and baseline = 20, the point (64, 128)
    // becomes "11.000 18.000".
    std::snprintf(buf, sizeof buf, "%.3f %.3f", x + v->x / 64.0, baseline - v->y / 64.0);
    d += buf;
  }
  static PathWriter& Of(void* user) { return *static_cast<PathWriter*>(user); }
  static int Move(const FT_Vector* to, void* user) {
    PathWriter& w = Of(user);
    // FreeType announces only the start of a contour, so each start closes the one before and
    // SvgPath closes the last.
    if (!w.d.empty()) w.d += "Z";
    w.d += "M";
    w.Point(to);
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    Of(user).d += "L";
    Of(user).Point(to);
    return 0;
  }
  static int Conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    PathWriter& w = Of(user);
    w.d += "Q";
    w.Point(control);
    w.d += " ";
    w.Point(to);
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    PathWriter& w = Of(user);
    w.d += "C";
    w.Point(c1);
    w.d += " ";
    w.Point(c2);
    w.d += " ";
    w.Point(to);
    return 0;
  }
};
}  // namespace

std::string Typeface::SvgPath(const std::string& text, double x, double baseline) const {
  const FT_Outline_Funcs funcs{
      &PathWriter::Move, &PathWriter::Line, &PathWriter::Conic, &PathWriter::Cubic, 0, 0};
  std::string d;
  WalkGlyphs(impl_->face, text, x, 0, [&](FT_GlyphSlot slot, double pen) {
    PathWriter w;
    w.x = pen;
    w.baseline = baseline;
    FT_Outline_Decompose(&slot->outline, &funcs, &w);
    if (!w.d.empty()) d += w.d + "Z";
  });
  return d;
}

}  // namespace artwork
