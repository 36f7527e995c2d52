// Runs quillet-check's validation on the fuzzer's bytes as a container (or
// a reader executable with a bound book) and formats its report. The
// checker trusts nothing in the bytes: it reports problems, it never
// throws, crashes, hangs or reads outside the input. It runs against the
// loader's small fuzzing limits (fuzz/fuzz_limits.h), which its own checks
// of sizes then follow as they follow the reader's.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "book/loader.h"
#include "fuzz/fuzz_limits.h"
#include "fuzz/warm_start.h"
#include "tools/check/check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzinput::WarmStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  static const TLoadLimits limits = fuzzinput::FuzzLimits();
  const TCheckReport report = CheckBook(bytes, limits);
  (void)FormatReport("fuzz.bin", report);
  return 0;
}
