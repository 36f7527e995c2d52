// Pictures inside a sentence: set on the baseline as one more piece of
// the line, scaled down (never up) so that they stand no higher than the
// body text's ascent and no wider than the column, and drawn over the
// very background they cover, as block pictures are.
#include "tools/make/typesetter.h"

#include <algorithm>

#include "styles/styles.h"

namespace typeset_detail {

namespace {

// Averages the pixels each output pixel covers (alpha-weighted, so that
// transparent pixels give no colour).
TRgbaPicture Shrink(const TRgbaPicture& in, int w, int h) {
  TRgbaPicture out;
  out.Width = w;
  out.Height = h;
  out.Pixels.resize(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const int y0 = y * in.Height / h, y1 = std::max(y0 + 1, (y + 1) * in.Height / h);
    for (int x = 0; x < w; ++x) {
      const int x0 = x * in.Width / w, x1 = std::max(x0 + 1, (x + 1) * in.Width / w);
      std::uint64_t a = 0, r = 0, g = 0, b = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint32_t p = in.Pixels[size_t(sy) * size_t(in.Width) + size_t(sx)];
          const std::uint32_t pa = p >> 24;
          a += pa;
          r += pa * ((p >> 16) & 0xFF);
          g += pa * ((p >> 8) & 0xFF);
          b += pa * (p & 0xFF);
          ++n;
        }
      const auto channel = [&](std::uint64_t c) {
        return a ? static_cast<std::uint32_t>((c + a / 2) / a) : 0u;
      };
      out.Pixels[size_t(y) * size_t(w) + size_t(x)] =
          static_cast<std::uint32_t>((a + n / 2) / n) << 24 | channel(r) << 16 | channel(g) << 8 |
          channel(b);
    }
  }
  return out;
}

}  // namespace

std::shared_ptr<const TRgbaPicture> TTypesetter::InlinePicture(const TSpan& s) {
  auto found = InlinePictures.find(s.Text);
  if (found != InlinePictures.end()) return found->second;
  TRgbaPicture picture = LoadPicture(s.Text, s.Pos);
  const int maxH = std::max(1, GridAscent),
            maxW = std::max(1, Geometry.ColumnWidth() - std::max(Settings.Indent, 0));
  if (picture.Height > maxH || picture.Width > maxW) {
    // One scale for both sides, the tighter of the two.
    const double scale = std::min(double(maxH) / picture.Height, double(maxW) / picture.Width);
    picture = Shrink(picture, std::max(1, int(picture.Width * scale)),
                     std::max(1, int(picture.Height * scale)));
  }
  auto kept = std::make_shared<const TRgbaPicture>(std::move(picture));
  InlinePictures.emplace(s.Text, kept);
  return kept;
}

TBox TTypesetter::InlinePictureBox(const TPart& part) {
  const std::shared_ptr<const TRgbaPicture> picture = part.Picture;
  const int w = picture->Width, h = picture->Height;
  TBox box;
  box.Style = part.Link.empty() ? static_cast<std::uint16_t>(PictureStyle)
                                : Styles.LinkStyle(part.Link, skChar);
  box.Width = w;
  box.Ascent = h;
  box.More().Paint = [this, picture, w, h](int page, int x, int top) {
    return Opaque(Composite(*picture, Background->Crop(page, x, top, w, h)), w, h, h);
  };
  return box;
}

}  // namespace typeset_detail
