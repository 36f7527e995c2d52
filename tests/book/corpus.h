// Fixture books for the loader tests, the fuzz seed corpus and the
// benchmark: good books built with the container writer, and damaged ones
// generated from them (truncations, flipped counts and lengths, bzip2 bombs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/bookwriter/bookwriter.h"

struct TNamedBook {
  std::string Name;
  std::vector<uint8_t> Bytes;
};

// A container taken apart: the header, the decompressed payloads, and the
// compressed chunks and page records made from them. Pack() rebuilds the
// chunks from the payloads; Write() joins the chunks as a container
// (computing the page index), so a test can damage a payload (then Pack) or
// a chunk (then Write only).
struct TBookParts {
  std::vector<uint8_t> Header;
  std::vector<uint8_t> Images, Anchors, Styles;  // decompressed payloads
  std::vector<std::vector<uint8_t>> Pages;       // page payloads, closing entry last
  std::vector<uint8_t> ImagesChunk, AnchorsChunk, StylesChunk;
  std::vector<std::vector<uint8_t>> Records;  // page records, closing entry last

  static TBookParts From(const BookSpec& book);
  void Pack();
  std::vector<uint8_t> Write(BookOffsets* offsets = nullptr) const;
};

// A book with something distinctive in every header field, pictures of
// different sizes, ascents and overhangs, anchors that differ only in case,
// an empty page, a line without items and a few styles. Six pages.
BookSpec MakeWalkBook();

// A chunk (u32 n + bzip2) of `bytes` zero bytes: a few dozen bytes that
// expand enormously. Cached per size.
const std::vector<uint8_t>& BombChunk(size_t bytes);

// Small valid books of several shapes (two-page and one-page, no anchors,
// no pictures, one page).
std::vector<TNamedBook> GoodBooks();

// Damaged books generated from the good ones: each must load or fail with
// BookError, and never crash, hang or read outside its bytes.
std::vector<TNamedBook> MalformedBooks();

// Overwrites the little-endian u32 at `at`.
void PokeU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
