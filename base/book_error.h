// The one error type for damaged book data.
//
// Thrown by chunk decompression and by the book loader when the bytes of a
// book cannot be what they claim to be (a damaged bzip2 stream, a length that
// runs past the end of its source, a record that ends early). The message
// says what failed and where (offsets, library codes), so that a test or a
// log can tell one failure from another.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

struct BookError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The words of every verdict that memory ran out while a book was read or
// checked: "not enough memory to " + doing, and that the limit is the
// machine's (an address-space limit, a small machine), so that nobody takes
// a sound book for a damaged one.
inline constexpr std::string_view NotEnoughMemoryWords = "not enough memory to ";
inline std::string NotEnoughMemoryTo(const std::string& doing) {
  return std::string(NotEnoughMemoryWords) + doing +
         " (the limit is this machine's; the book may be sound)";
}
// Whether a verdict (with whatever its callers put before it) is one of those.
inline bool IsMemoryVerdict(std::string_view message) {
  return message.find(NotEnoughMemoryWords) != std::string_view::npos &&
         message.find("(the limit is this machine's") != std::string_view::npos;
}
