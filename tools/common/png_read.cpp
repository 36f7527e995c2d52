#include "tools/common/png_read.h"

#include <png.h>

#include <cstring>

bool TRgbaPicture::Opaque() const {
  // A picture without pixels counts as opaque.
  for (std::uint32_t p : Pixels)
    if ((p >> 24) != 0xFF) return false;
  return true;
}

namespace {

// The simplified reader's state, freed however the read ends.
struct TPngImage {
  png_image Image;
  TPngImage() {
    // libpng expects the structure zeroed with its version set before the read begins.
    std::memset(&Image, 0, sizeof Image);
    Image.version = PNG_IMAGE_VERSION;
  }
  ~TPngImage() { png_image_free(&Image); }
  TPngImage(const TPngImage&) = delete;
  TPngImage& operator=(const TPngImage&) = delete;
};

}  // namespace

bool ReadPng(const std::string& path, TRgbaPicture& picture, std::string& error, int maxSide) {
  TPngImage png;
  if (!png_image_begin_read_from_file(&png.Image, path.c_str())) {
    error = png.Image.message[0] ? png.Image.message : "not a PNG picture";
    return false;
  }
  const png_uint_32 width = png.Image.width, height = png.Image.height;
  if (width == 0 || height == 0 || width > png_uint_32(maxSide) || height > png_uint_32(maxSide)) {
    error = "size " + std::to_string(width) + " x " + std::to_string(height) + " is outside 1.." +
            std::to_string(maxSide) + " pixels a side";
    return false;
  }
  png.Image.format = PNG_FORMAT_BGRA;  // in memory: blue, green, red, alpha = 0xAARRGGBB words
  std::vector<std::uint32_t> pixels(size_t{width} * height);
  if (!png_image_finish_read(&png.Image, nullptr, pixels.data(), static_cast<png_int_32>(width * 4),
                             nullptr)) {
    error = png.Image.message[0] ? png.Image.message : "damaged PNG picture";
    return false;
  }
  picture.Width = static_cast<int>(width);
  picture.Height = static_cast<int>(height);
  picture.Pixels = std::move(pixels);
  return true;
}
