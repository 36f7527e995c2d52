// quillet-check's work: validates a book container without trusting any of
// it, and tells what it holds.
//
// The container is walked part by part with every count, length and offset
// checked against the bytes that exist; what the reader's loader would
// refuse, and what it would load but show wrongly, is a problem:
//   - framing: chunks, the page index and page records whose lengths or
//     offsets do not fit the file; records that do not fill their chunk or
//     run past it; damaged compressed data
//   - pictures whose size is negative or whose pixel data is not
//     width x height x 4 bytes
//   - page items whose style number lies outside the style table (as the
//     reader builds it), picture numbers outside the picture list, page
//     references to anchors that do not exist
//   - anchors pointing before the first or past the last page
//   - links "#name" to no anchor, outside links with a scheme other than
//     http, https and mailto
//   - style records that the reader's matching rule (SameStyle: equal links,
//     equal kinds or equal name sums) would merge into an earlier style,
//     which shifts every later style number
//   - the header's background and digit pictures outside the picture list
// and finally whatever the reader's own loader says when it refuses the book.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TCheckProblem {
  std::string Where;  // "page 3 line 7 item 2", "images chunk at offset 1603", ...
  std::string What;
};

struct TCheckReport {
  std::vector<std::string> Summary;  // lines of the summary, in order
  std::vector<TCheckProblem> Problems;
  std::size_t StyleRecords = 0;  // the style records read (each may name one face)
  bool Clean() const { return Problems.empty(); }
};

struct TLoadLimits;

// bytes: a book container, or a reader executable with a book bound into it
// (book/book_source.h), whose book is then checked, against the reader's
// own limits (book/loader.h), nothing more and nothing less.
TCheckReport CheckBook(const std::vector<std::uint8_t>& bytes);
// The same against other limits, for the loader and for the checks that
// mirror it (the fuzz target's smaller ones keep each run quick).
TCheckReport CheckBook(const std::vector<std::uint8_t>& bytes, const TLoadLimits& limits);

// The report as quillet-check prints it.
std::string FormatReport(const std::string& file, const TCheckReport& report);
