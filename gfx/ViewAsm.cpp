// The row loops. Plain loops over contiguous words, written so that the
// compiler can vectorise them: no calls, no bounds checks, no per-pixel
// branches beyond the key test (which becomes a select).
#include "gfx/ViewAsm.h"

#include <cstring>
#include <utility>

void FillPixels(std::uint32_t value, std::uint32_t* target, int count) {
  for (int i = 0; i < count; ++i) target[i] = value;
}

void CopyPixels(const std::uint32_t* source, std::uint32_t* target, int count) {
  if (count > 0) std::memmove(target, source, static_cast<std::size_t>(count) * 4);
}

void CopyPixelsKeyed(const std::uint32_t* source, std::uint32_t* target, int count,
                     std::uint32_t key) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t s = source[i];
    target[i] = s == key ? target[i] : s;
  }
}

// Blue and red are handled together in one word (mask 0x00FF00FF) and green
// on its own: every product of a byte and a weight below 256 fits in 16 bits,
// so the channels never carry into each other. Shifting each product right
// by 8 on its own is the truncation the blend is defined with; the sum of the
// two truncated parts never exceeds 255.
void BlendPixelsKeyed(const std::uint32_t* source, std::uint32_t* target, int count,
                      std::uint32_t key, std::uint8_t t) {
  const std::uint32_t kt = t;
  const std::uint32_t ks = 256u - kt;  // t == 0 would make this 256: see below
  for (int i = 0; i < count; ++i) {
    const std::uint32_t s = source[i];
    const std::uint32_t d = target[i];
    const std::uint32_t rb = (((d & 0x00FF00FFu) * kt >> 8) & 0x00FF00FFu) +
                             (((s & 0x00FF00FFu) * ks >> 8) & 0x00FF00FFu);
    const std::uint32_t g = (((d & 0x0000FF00u) * kt >> 8) & 0x0000FF00u) +
                            (((s & 0x0000FF00u) * ks >> 8) & 0x0000FF00u);
    const std::uint32_t blended = (d & 0xFF000000u) | rb | g;
    target[i] = s == key ? d : blended;
  }
}
// With t == 0 the source weight is 256: (s & 0x00FF00FF) * 256 >> 8 is the
// source's own bytes again, masked per channel, and the target's part is 0,
// so the result is still exact (the source's colour bytes, the target's
// spare byte) even though callers send t == 0 to the keyed copy instead.

void MirrorRow(std::uint32_t* row, int count) {
  for (int i = 0, j = count - 1; i < j; ++i, --j) std::swap(row[i], row[j]);
}
