// Breaking a paragraph into lines over the whole paragraph at once (the
// total-fit method): of all ways to break it, the one with the least
// demerits, where a line's demerits grow with the cube of how far its spaces
// must stretch or shrink, and hyphenated lines, two hyphens in a row and a
// very loose line next to a tight one cost extra. The reader can only widen
// spaces; a line shrinks by setting some of its spaces Shrink pixels
// narrower (a smaller space of the same face), never by more.
#pragma once

#include <cstddef>
#include <vector>

// A word as the breaker sees it: its width whole, and for each place it may
// be hyphenated, the widths of the two parts (the first with its hyphen).
struct TBreakWord {
  int Width = 0;
  std::vector<int> PrefixWidth;
  std::vector<int> SuffixWidth;
  // A word longer than a line, to be broken more than once: with n points,
  // [p * n + q] is the width of its piece between points p < q (with the
  // hyphen at q), which then stands on a line of its own. Empty: the word
  // breaks once at most.
  std::vector<int> MiddleWidth{};
};

struct TBreakParams {
  int Space = 4;        // the natural space between words
  int FirstRoom = 290;  // room of the first line (an indent taken off)
  int Room = 290;       // room of the other lines
  bool Justify = true;  // spaces stretch to the edge; else lines stay ragged
  // The stretch a space may take at "ratio 1", as a share of the space.
  double Stretch = 0.6;
  int Shrink = 0;  // pixels a space may lose (justified lines)
  int LinePenalty = 10;
  int HyphenPenalty = 50;
  int DoubleHyphenDemerits = 3000;  // two hyphenated lines in a row
  int FinalHyphenDemerits = 5000;   // the last full line hyphenated
  int FitnessDemerits = 3000;       // a loose line beside a decent one
  int MaxHyphenRun = 2;             // hyphenated lines in a row, at most
  double LoosePenalty = 3000;       // added to the badness of a line past ratio 1
};

// Where a line ends: after word Word, whole (Point -1) or at its hyphen
// point Point.
struct TBreakAt {
  size_t Word = 0;
  int Point = -1;
  bool operator==(const TBreakAt& o) const { return Word == o.Word && Point == o.Point; }
};

// The ends of the lines, the last one the end of the last word. Words wider
// than their room get a line of their own.
std::vector<TBreakAt> BreakParagraph(const std::vector<TBreakWord>& words, const TBreakParams& p);

// The widest gap of a justified line as a multiple of the natural space,
// once the reader has spread `extra` pixels over `spaces` spaces (one pixel
// at a time, so some get one more than others).
double GapRatio(int space, int spaces, int extra);
