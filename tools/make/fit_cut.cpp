#include "tools/make/fit_cut.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tools/common/cp1252.h"
#include "tools/make/text_runs.h"

namespace {

// Where a text may be cut: after each character that the next does not
// cling to (a mark stays on its letter), as byte offsets, the end last.
std::vector<size_t> CutPlaces(const std::string& text) {
  std::vector<size_t> places;
  for (size_t at = 0; at < text.size();) {
    std::uint32_t cp = 0;
    if (!DecodeUtf8(text, at, cp))
      ++at;
    else if (!places.empty() && ClingsToPrevious(cp))
      places.pop_back();
    places.push_back(at);
  }
  return places;
}

// The number of cut places (from `first` on) that the longest prefix
// of the text from `start`, one character at least, that fits takes:
// galloping up from guess until a prefix is too wide, then halving the
// step between the last that fits and the first that does not.
size_t Fitting(const std::string& text, const std::vector<size_t>& places, size_t first,
               size_t start, int limit, size_t guess,
               const std::function<int(const std::string&)>& width) {
  const size_t n = places.size() - first;
  std::string prefix;  // the prefix measured, its memory kept from probe to probe
  const auto fits = [&](size_t k) {
    prefix.assign(text, start, places[first + k - 1] - start);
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
  const std::vector<size_t> places = CutPlaces(text);
  size_t at = 0, place = 0, last = 1;
  while (place < places.size()) {
    last = Fitting(text, places, place, at, limit, last, width);
    place += last;
    pieces.push_back(text.substr(at, places[place - 1] - at));
    at = places[place - 1];
  }
  if (pieces.empty()) pieces.emplace_back();
  return pieces;
}
