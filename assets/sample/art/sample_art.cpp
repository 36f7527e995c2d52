// quillet-sample-art: draws the pictures of the sample book (cover, paper,
// diagrams, ornaments) and writes them as PNG files for quillet-make. Run by
// the build; the pictures are never edited by hand.
//
//   quillet-sample-art OUT_FOLDER SERIF_BOLD_ITALIC SERIF SANS SANS_BOLD
//
// Drawn with the interface artwork's painter (assets/artwork/canvas.h); the
// controls diagram uses the reader's own control pictures.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "assets/artwork/canvas.h"
#include "assets/artwork/drawings.h"

namespace {

using namespace artwork;

// Font file paths, not opened faces: each drawing builds its own Typeface at the size it needs.
// main fills this struct by position from argv[2] to argv[5], so reordering the fields swaps fonts
// without any compile error.
struct TFonts {
  std::string SerifBoldItalic, Serif, Sans, SansBold;
};

// ---- Output --------------------------------------------------------------------

bool WriteRgba(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  const bool ok =
      png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), w * 4, nullptr) != 0;
  png_image_free(&image);
  if (!ok) std::cerr << "quillet-sample-art: cannot write " << path << "\n";
  return ok;
}

std::vector<std::uint8_t> Bytes(const Canvas& c) {
  std::vector<std::uint8_t> out(size_t(c.Width()) * size_t(c.Height()) * 4);
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      c.PixelAt(x, y, &out[(size_t(y) * size_t(c.Width()) + size_t(x)) * 4]);
  return out;
}

// Joins the path with a plain slash and does not create the folder, so OUT_FOLDER has to exist
// before the run.
bool Write(const std::string& folder, const std::string& name, const Canvas& c) {
  return WriteRgba(folder + "/" + name, Bytes(c), c.Width(), c.Height());
}

// Area-averaged reduction of a canvas to w x h (straight colour, alpha kept).
Canvas Reduce(const Canvas& src, int w, int h) {
  Canvas out(w, h);
  const double fx = double(src.Width()) / w, fy = double(src.Height()) / h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Half-open source range for one output pixel. Reducing 680 to 290 gives fx of about 2.345,
      // so columns 0, 1 and 2 take source columns 0-1, 2-3 and 4-6: the ranges meet without gaps
      // or overlap. The max keeps at least one source pixel when the target is larger than the
      // source.
      const int x0 = int(x * fx), x1 = std::max(x0 + 1, int((x + 1) * fx));
      const int y0 = int(y * fy), y1 = std::max(y0 + 1, int((y + 1) * fy));
      double r = 0, g = 0, b = 0, a = 0;
      int n = 0;
      for (int sy = y0; sy < y1 && sy < src.Height(); ++sy)
        for (int sx = x0; sx < x1 && sx < src.Width(); ++sx) {
          std::uint8_t p[4];
          src.PixelAt(sx, sy, p);
          const double pa = p[3] / 255.0;
          // Colours are summed weighted by their alpha, so the colour stored in a transparent
          // pixel cannot tint the edge of a shape.
          r += p[0] / 255.0 * pa, g += p[1] / 255.0 * pa, b += p[2] / 255.0 * pa, a += pa;
          ++n;
        }
      if (n == 0 || a <= 0) continue;
      // Dividing by the alpha sum gives straight colour again, while coverage is averaged over all
      // n pixels. One opaque red and one clear pixel give a = 1 and n = 2, so full red at alpha
      // 0.5. The check above also prevents a division by zero.
      out.Cover(x, y, Colour{r / a, g / a, b / a}, a / n);
    }
  return out;
}

// Pastes a canvas at (x, y) with an opacity.
void Paste(Canvas& target, const Canvas& src, int x, int y, double opacity = 1.0) {
  for (int sy = 0; sy < src.Height(); ++sy)
    for (int sx = 0; sx < src.Width(); ++sx) {
      std::uint8_t p[4];
      src.PixelAt(sx, sy, p);
      if (p[3] == 0) continue;
      target.Cover(x + sx, y + sy, Colour{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0},
                   opacity * p[3] / 255.0);
    }
}

void Centred(Canvas& c, const Typeface& face, const std::string& text, double cx, double baseline,
             const Colour& colour, double tracking = 0) {
  // Measure must get the same tracking as Draw, or spaced text would sit off centre.
  face.Draw(c, text, cx - face.Measure(text, tracking) / 2, baseline, colour, tracking);
}

// ---- Paper ---------------------------------------------------------------------

// Deterministic lattice noise in 0..1.
double Hash(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Smooth noise whose lattice wraps every `periodY` cells down the picture,
// so that the tile repeats without a seam.
double Noise(double x, double y, int cell, int periodY, int seed) {
  const double gx = x / cell, gy = y / cell;
  const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
  const double tx = gx - ix, ty = gy - iy;
  // The double remainder also brings negative rows into range: with periodY 50, row 50 becomes 0
  // and row -1 becomes 49. Only rows wrap, not columns, and periodY must not be zero.
  auto at = [&](int a, int b) { return Hash(a, ((b % periodY) + periodY) % periodY, seed); };
  // Smoothstep weights have zero slope at both ends of a cell, so the lattice lines do not show as
  // creases.
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double top = at(ix, iy) * (1 - sx) + at(ix + 1, iy) * sx;
  const double bottom = at(ix, iy + 1) * (1 - sx) + at(ix + 1, iy + 1) * sx;
  return top * (1 - sy) + bottom * sy;
}

// The page tile: warm paper, faint fibres, the shadow of the binding at its
// right edge (the spine side of a left page; the reader mirrors it for the
// right page) and a lighter shadow at the outer edge.
Canvas Paper(int w, int h) {
  Canvas c(w, h);
  const Colour base = Hex(0xF3EAD7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double n = 0;
      const int cells[] = {3, 10, 30};
      const double weights[] = {0.5, 0.3, 0.2};
      for (int k = 0; k < 3; ++k)
        n += weights[k] * (Noise(x, y, cells[k], h / cells[k], k + 1) - 0.5);
      const double fibre = Noise(x * 0.15, y * 1.0, 2, h / 2, 9) > 0.93 ? -0.012 : 0.0;
      double shade = 1.0 + n * 0.035 + fibre;
      if (x >= w - 24) {
        const double t = (x - (w - 24)) / 23.0;
        shade *= 1.0 - 0.13 * t * t;
      }
      if (x < 6) shade *= 1.0 - 0.03 * (6 - x) / 6.0;
      c.Cover(x, y, Colour{base.r * shade, base.g * shade, base.b * shade}, 1.0);
    }
  return c;
}

// ---- Cover ---------------------------------------------------------------------

Shape Quill(double cx, double cy, double length, double angle) {
  // The vane: a long leaf around the shaft, pointed at the tip.
  std::vector<std::pair<double, double>> points;
  const double c = std::cos(angle), s = std::sin(angle);
  auto place = [&](double along, double across) {
    return std::make_pair(cx + along * c - across * s, cy + along * s + across * c);
  };
  // The outline goes along one edge from t = 0 to 1 and returns along the other, so the points
  // form a single closed leaf. Walking both edges in the same direction would make the polygon
  // cross itself.
  const int steps = 40;
  for (int i = 0; i <= steps; ++i) {
    const double t = double(i) / steps;
    // The sine is zero at both ends, which closes the leaf to a point. The power 0.7 moves its
    // peak from the middle to t of about 0.37, and the last factor slims this edge further towards
    // t = 1.
    const double width = length * 0.11 * std::sin(M_PI * std::pow(t, 0.7)) * (1.0 - 0.25 * t);
    points.push_back(place(-length / 2 + t * length * 0.85, -width));
  }
  for (int i = steps; i >= 0; --i) {
    const double t = double(i) / steps;
    const double width = length * 0.08 * std::sin(M_PI * std::pow(t, 0.7));
    points.push_back(place(-length / 2 + t * length * 0.85, width));
  }
  return Polygon(points);
}

Canvas Cover(int w, int h, const TFonts& f) {
  Canvas c(w, h);
  c.Fill([](double, double) { return true; }, VerticalGradient(0, Hex(0x21445A), h, Hex(0x102630)));
  const Colour gold = Hex(0xD8B466), cream = Hex(0xF1E6CC);
  c.Fill(Minus(RoundRect(16, 16, w - 16, h - 16, 10), RoundRect(19, 19, w - 19, h - 19, 8)), gold);
  c.Fill(Minus(RoundRect(25, 25, w - 25, h - 25, 6), RoundRect(26.5, 26.5, w - 26.5, h - 26.5, 5)),
         gold, 0.8);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{
           {30, 30}, {w - 30.0, 30}, {30, h - 30.0}, {w - 30.0, h - 30.0}})
    c.Fill(Polygon({{x, y - 6}, {x + 6, y}, {x, y + 6}, {x - 6, y}}), gold);

  Typeface title(f.SerifBoldItalic, 44), small(f.Sans, 14), tiny(f.SansBold, 11);
  Centred(c, title, "Reading", w / 2.0, 112, gold);
  Centred(c, title, "with Quillet", w / 2.0, 160, gold);
  c.Fill(Capsule(w / 2.0 - 60, 184, w / 2.0 + 60, 184, 0.8), gold);

  // The quill, with a soft shadow, its shaft and a drop of ink at its nib.
  // Placed so that its ink drop stays clear of the lines below it.
  const double qx = w / 2.0 + 6, qy = 256, len = 172, angle = -1.05;
  c.Fill(Quill(qx + 5, qy + 6, len, angle), Solid(Hex(0x050D12)), 0.35);
  c.Fill(Quill(qx, qy, len, angle),
         LinearGradient(qx - 60, qy + 80, cream, qx + 60, qy - 80, Hex(0xC9D6DA)));
  const double ca = std::cos(angle), sa = std::sin(angle);
  c.Fill(Capsule(qx - len * 0.55 * ca, qy - len * 0.55 * sa, qx + len * 0.36 * ca,
                 qy + len * 0.36 * sa, 1.3),
         gold);
  c.Fill(Ellipse(qx - len * 0.58 * ca, qy - len * 0.58 * sa + 10, 7, 4), Hex(0x0B1A22), 0.9);
  for (int i = 0; i < 7; ++i) {
    const double t = -0.3 + i * 0.1;
    const double ax = qx + len * t * ca, ay = qy + len * t * sa;
    c.Fill(Capsule(ax, ay, ax + 14 * std::cos(angle - 0.9), ay + 14 * std::sin(angle - 0.9), 0.45),
           Hex(0x8FA4AB), 0.8);
  }

  // The imprint sits inside the inner frame (h - 25), clear of its line.
  Centred(c, small, "A guide to the reader", w / 2.0, 372, cream);
  Centred(c, small, "and to the tools that make its books", w / 2.0, 391, cream);
  Centred(c, tiny, "QUILLET PRESS", w / 2.0, 412, gold, 2.5);
  return c;
}

// ---- Diagrams ------------------------------------------------------------------

// The reader's window with every hidden control shown, at its real size
// (680 x 450), to be reduced for the page.
Canvas ControlsAtFullSize(const TFonts& f) {
  const int w = 680, h = 450;
  Canvas c(w, h);
  c.Fill([](double, double) { return true; }, Hex(0xF3EAD7));
  c.Fill(RoundRect(338, 0, 342, h, 0), Hex(0xC9B99A));
  // Lines of text, as grey bars.
  for (int page = 0; page < 2; ++page) {
    const double x0 = page == 0 ? 25 : 365;
    c.Fill(RoundRect(x0 + 70, 30, x0 + 220, 44, 3), Hex(0x8C8170));
    for (int line = 0; line < 17; ++line) {
      const double y = 70 + line * 19.5;
      // Each sixth bar is cut short to look like the last line of a paragraph.
      const double right = (line % 6 == 5) ? x0 + 150 : x0 + 290;
      c.Fill(RoundRect(x0, y, right, y + 7, 3), Hex(0xCFC3AC));
    }
  }
  const Fonts ui{f.SerifBoldItalic, f.Sans, f.SansBold};
  const double o = 0.85;
  // The controls are pasted after the page so that the 0.85 opacity lets the text bars show
  // through. Those on the right and at the bottom are placed from w and h.
  Paste(c, DrawAbout(ui), 1, 1, o);
  Paste(c, DrawPrint(), 1, 54, o);
  Paste(c, DrawBack(), 1, 77, o);
  Paste(c, DrawPrevCorner(), 1, h - 48, o);
  Paste(c, DrawNextCorner(), w - 48, h - 48, o);
  Paste(c, DrawMinimize(), w - 110, 0, o);
  Paste(c, DrawClose(), w - 54, 0, o);
  // The slider: a light trough with a black frame and a white thumb.
  c.Fill(RoundRect(w - 20, 55, w - 1, h - 55, 0), Hex(0x000000), o);
  // Each inner rectangle is inset by one pixel, so the black one beneath remains visible as a
  // border; the thumb is built the same way.
  c.Fill(RoundRect(w - 19, 56, w - 2, h - 56, 0), Hex(0xDDDDDD), o);
  c.Fill(RoundRect(w - 18, 150, w - 3, 160, 0), Hex(0x000000), o);
  c.Fill(RoundRect(w - 17, 151, w - 4, 159, 0), Hex(0xFFFFFF), o);
  // Drawn last, so the window's 2-pixel edge also runs over controls that touch it.
  c.Fill(Minus(RoundRect(0, 0, w, h, 0), RoundRect(2, 2, w - 2, h - 2, 0)), Hex(0x000000));
  return c;
}

Canvas ControlsDiagram(const TFonts& f) {
  const Canvas full = ControlsAtFullSize(f);
  // 192 keeps the window's proportions (450 * 290 / 680 is about 191.9), and the other 58 rows
  // hold the three notes.
  const int w = 290, h = 192 + 58;
  Canvas c(w, h);
  // The picture is reduced before any lettering is added, so the labels are drawn at their final
  // size and stay sharp.
  Paste(c, Reduce(full, 290, 192), 0, 0);
  Typeface label(f.Sans, 11.5), bold(f.SansBold, 11.5);
  const Colour ink = Hex(0x3B3128), accent = Hex(0x8A3B1E);
  struct TNote {
    double x, y;
    const char* key;
    const char* text;
  };
  // The key letters must match those drawn on the picture below, which are placed by hand in
  // reduced coordinates.
  const TNote notes[] = {{4, 208, "A", "About, Print, Back (top left)"},
                         {4, 224, "B", "previous and next page (corners)"},
                         {4, 240, "C", "minimise, close (top right), slider"}};
  for (const TNote& n : notes) {
    bold.Draw(c, n.key, n.x, n.y, accent);
    label.Draw(c, n.text, n.x + 14, n.y, ink);
  }
  // Letters on the picture where the controls are.
  bold.Draw(c, "A", 50, 20, accent);
  bold.Draw(c, "B", 26, 178, accent);
  bold.Draw(c, "B", 258, 178, accent);
  // Under the minimise and close buttons (x 243-290 once reduced).
  bold.Draw(c, "C", 261, 38, accent);
  bold.Draw(c, "C", 268, 80, accent);
  return c;
}

Canvas KeysDiagram(const TFonts& f) {
  struct TKey {
    const char* cap;
    const char* text;
  };
  const TKey keys[] = {{"Enter", "next page or spread"},
                       {"Down", "next page or spread"},
                       {"Up", "previous page or spread"},
                       {"Space", "next, once in ten seconds"},
                       {"Backspace", "back along your links"},
                       {"Esc", "minimise the window"},
                       {"F4", "close the reader"},
                       {"V", "the build date"}};
  const int rowH = 23, w = 290, h = 8 * rowH + 6;
  Canvas c(w, h);
  Typeface cap(f.SansBold, 11), text(f.Sans, 12.5);
  for (int i = 0; i < 8; ++i) {
    const double y = 3 + i * rowH;
    c.Fill(RoundRect(2, y + 2, 86, y + rowH - 2, 4), Hex(0x6E655A), 0.5);
    c.Fill(RoundRect(1, y, 84, y + rowH - 4, 4),
           VerticalGradient(y, Hex(0xFFFFFF), y + rowH, Hex(0xD9D3C7)));
    c.Fill(Minus(RoundRect(1, y, 84, y + rowH - 4, 4), RoundRect(2, y + 1, 83, y + rowH - 5, 3)),
           Hex(0x6E655A));
    Centred(c, cap, keys[i].cap, 42.5, y + 13.5, Hex(0x2B2621));
    text.Draw(c, keys[i].text, 96, y + 14, Hex(0x2B2621));
  }
  return c;
}

Canvas PipelineDiagram(const TFonts& f) {
  const int w = 290, h = 232;
  Canvas c(w, h);
  Typeface name(f.SansBold, 12), note(f.Sans, 11);
  const Colour boxTop = Hex(0xFFFDF7), boxBottom = Hex(0xEADFCB), line = Hex(0x5B4A36),
               ink = Hex(0x2B2621);
  const Colour tool = Hex(0x21445A);
  auto box = [&](double y, const char* title, const char* sub) {
    c.Fill(RoundRect(52, y + 2, 242, y + 40, 6), Hex(0x6E655A), 0.35);
    c.Fill(RoundRect(50, y, 240, y + 38, 6), VerticalGradient(y, boxTop, y + 38, boxBottom));
    c.Fill(Minus(RoundRect(50, y, 240, y + 38, 6), RoundRect(51.2, y + 1.2, 238.8, y + 36.8, 5)),
           line);
    Centred(c, name, title, 145, y + 16, ink);
    Centred(c, note, sub, 145, y + 30, Hex(0x6B5E4E));
  };
  auto arrow = [&](double y0, double y1, const char* label) {
    c.Fill(Capsule(145, y0, 145, y1 - 6, 1.1), tool);
    c.Fill(Polygon({{139, y1 - 8}, {151, y1 - 8}, {145, y1}}), tool);
    name.Draw(c, label, 155, (y0 + y1) / 2 + 4, tool);
  };
  box(2, "guide.qlt", "your text, pictures as PNG");
  arrow(42, 66, "quillet-make");
  box(66, "guide.book", "pages laid out, text as pictures");
  arrow(106, 130, "quillet-bind");
  box(130, "quillet", "the reader carrying the book");
  note.Draw(c, "quillet-check BOOK", 2, 196, tool);
  note.Draw(c, "finds what is wrong in a book", 2, 209, ink);
  note.Draw(c, "quillet-render BOOK", 160, 196, tool);
  note.Draw(c, "draws its pages as PNG", 160, 209, ink);
  c.Fill(Capsule(2, 220, 288, 220, 0.5), line, 0.6);
  return c;
}

// A small fleuron under chapter headings; transparent around it.
Canvas Ornament() {
  const int w = 120, h = 16;
  Canvas c(w, h);
  const Colour ink = Hex(0x7A5C3A);
  // The strokes, dots and diamond mirror each other about x = 60; move both sides together.
  c.Fill(Capsule(6, 8, 48, 8, 0.6), ink);
  c.Fill(Capsule(72, 8, 114, 8, 0.6), ink);
  c.Fill(Polygon({{60, 1}, {67, 8}, {60, 15}, {53, 8}}), ink);
  c.Fill(Ellipse(49, 8, 2.2, 2.2), ink);
  c.Fill(Ellipse(71, 8, 2.2, 2.2), ink);
  return c;
}

// The "back to the contents" button at the end of each chapter.
Canvas ContentsButton(const TFonts& f) {
  const int w = 184, h = 26;
  Canvas c(w, h);
  c.Fill(RoundRect(1, 2, w - 1, h - 1, 11), Hex(0x6E655A), 0.35);
  c.Fill(RoundRect(0, 0, w - 2, h - 3, 11), VerticalGradient(0, Hex(0x2E5870), h, Hex(0x1A3443)));
  Typeface t(f.SansBold, 11);
  // The button face is 2 pixels narrower than the canvas to leave room for its shadow, so the text
  // is centred on the face at x = 91, not on the canvas at 92.
  Centred(c, t, "BACK TO THE CONTENTS", (w - 2) / 2.0, 16, Hex(0xF1E6CC), 0.5);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: quillet-sample-art OUT_FOLDER SERIF_BOLD_ITALIC SERIF SANS SANS_BOLD\n";
    return 2;
  }
  const std::string out = argv[1];
  const TFonts f{argv[2], argv[3], argv[4], argv[5]};
  bool ok = Write(out, "cover.png", Cover(340, 450, f));
  // Write stands before && ok so that it runs even after an earlier failure; the other way round,
  // one failed picture would skip the rest. The exit code is 1 if any write failed and 2 for wrong
  // usage.
  ok = Write(out, "paper.png", Paper(340, 150)) && ok;
  ok = Write(out, "controls.png", ControlsDiagram(f)) && ok;
  ok = Write(out, "keys.png", KeysDiagram(f)) && ok;
  ok = Write(out, "pipeline.png", PipelineDiagram(f)) && ok;
  ok = Write(out, "ornament.png", Ornament()) && ok;
  ok = Write(out, "contents-button.png", ContentsButton(f)) && ok;
  return ok ? 0 : 1;
}
