#include "tools/make/fit_cut.h"

#include <algorithm>
#include <cstddef>

namespace {

// The length of the longest prefix of rest, one character at least, that
// fits: galloping up from guess until a prefix is too wide, then halving the
// step between the last that fits and the first that does not.
size_t Fitting(const std::string& rest, int limit, size_t guess,
               const std::function<int(const std::string&)>& width) {
  const size_t n = rest.size();
  std::string prefix;  // the prefix measured, its memory kept from probe to probe
  const auto fits = [&](size_t k) {
    prefix.assign(rest, 0, k);
    return width(prefix) <= limit;
  };
  size_t lo = 1, hi = n + 1;  // lo is taken; hi is too wide (n + 1: not known yet)
  for (size_t k = std::max<size_t>(guess, 2);; k *= 2) {
    k = std::min(k, n);
    if (k <= lo) break;
    if (!fits(k)) {
      hi = k;
      break;
    }
    lo = k;
    if (k == n) return n;
  }
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return lo;
}

}  // namespace

std::vector<std::string> CutToFit(const std::string& text, int limit,
                                  const std::function<int(const std::string&)>& width) {
  std::vector<std::string> pieces;
  size_t at = 0, last = 1;
  while (at < text.size()) {
    const std::string rest = text.substr(at);
    last = Fitting(rest, limit, last, width);
    pieces.push_back(rest.substr(0, last));
    at += last;
  }
  if (pieces.empty()) pieces.emplace_back();
  return pieces;
}
