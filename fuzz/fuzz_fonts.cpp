// Reads the fuzzer's bytes as the fonts section of a reader bound with a
// small good book: the section's own reader, then quillet-check on the
// whole bound file (trailer, book, faces listed, repeats counted). A fonts
// section is outside input: it may only lose faces, never read outside its
// bytes, crash or hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "book/book_source.h"
#include "book/carried_fonts.h"
#include "book/loader.h"
#include "fuzz/fuzz_limits.h"
#include "fuzz/warm_start.h"
#include "tools/bookwriter/bookwriter.h"
#include "tools/check/check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzinput::WarmStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input, so that a read past it is seen.
  const std::vector<uint8_t> section(data, data + size);
  uint64_t repeated = 0;
  for (const TCarriedFaceView& face : ReadCarriedFonts(section.data(), section.size(), &repeated))
    if (face.Data < section.data() || face.Data + face.Size > section.data() + section.size())
      __builtin_trap();

  static const std::vector<uint8_t> book = WriteBook(MakeSmallBook(1));
  std::vector<uint8_t> bound(BoundBookAlignment, 0x90);  // stands for the reader
  bound.insert(bound.end(), book.begin(), book.end());
  const uint64_t fontsAt = bound.size();
  bound.insert(bound.end(), section.begin(), section.end());
  const std::vector<uint8_t> trailer =
      MakeBoundTrailerV2(BoundBookAlignment, book.size(), fontsAt, section.size());
  bound.insert(bound.end(), trailer.begin(), trailer.end());
  static const TLoadLimits limits = fuzzinput::FuzzLimits();
  (void)FormatReport("fuzz.bin", CheckBook(bound, limits));
  return 0;
}
