// Only in the portable build (platform/portable.cmake). The static C++
// library was built against a C library that has arc4random (new in glibc
// 2.36) and refers to it from std::random_device, which this program never
// constructs; that one reference alone would make the dynamic loader refuse
// the program on every older system. Defined here, the reference binds
// inside the program and the program asks the C library only for
// getrandom (glibc 2.25).
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" std::uint32_t arc4random() {
  std::uint32_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t done = 0;
  while (done < sizeof value) {
    const ssize_t n = getrandom(bytes + done, sizeof value - done, 0);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      std::abort();  // as the C library's own does
  }
  return value;
}
