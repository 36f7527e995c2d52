// The one rule for links that leave a book, shared by the book compiler,
// the checker and the reader (and any platform's way of opening them): an
// http, https or mailto address (scheme in any letter case, something after
// it), at most MaxOutsideLinkLength bytes, with no space and no control
// character (a NUL would cut the link short on its way to the desktop, a
// line break would split it in a message). Bytes from 128 up are allowed:
// code page 1252 letters of an address.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t MaxOutsideLinkLength = 4096;

enum class OutsideLinkVerdict {
  Allowed,
  OtherScheme,  // not http, https or mailto (or nothing after the scheme)
  TooLong,      // longer than MaxOutsideLinkLength
  BadByte,      // holds a space or a control character
};

// Linear in the link's length; looks at no more than its first
// MaxOutsideLinkLength + 1 bytes.
OutsideLinkVerdict JudgeOutsideLink(std::string_view link);

// Why a link is refused, as a phrase that completes "the link ...":
// "is not an http, https or mailto address", "is longer than 4096 bytes",
// "holds a space or a control character"; "" for an allowed link.
std::string OutsideLinkRefusal(OutsideLinkVerdict verdict);
