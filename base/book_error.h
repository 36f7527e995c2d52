// The one error type for damaged book data.
//
// Thrown by chunk decompression and by the book loader when the bytes of a
// book cannot be what they claim to be (a damaged bzip2 stream, a length that
// runs past the end of its source, a record that ends early). The message
// says what failed and where (offsets, library codes), so that a test or a
// log can tell one failure from another.
#pragma once

#include <stdexcept>

struct BookError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
