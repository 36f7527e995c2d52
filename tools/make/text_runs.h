// Splitting a piece of running text into the runs HarfBuzz shapes one at a
// time: each run is drawn from one face (the text's own, or a fallback for
// characters it lacks) and is of one script, so that each is shaped with
// its script's rules and direction.
#pragma once

#include <hb.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

struct TTextRun {
  size_t Begin = 0, End = 0;  // bytes of the UTF-8 text
  int Face = 0;               // 0 the text's face, k the k-th fallback
  hb_script_t Script = HB_SCRIPT_LATIN;
  bool Rtl = false;
};

// True for characters that belong to the character before them whatever
// face serves them: marks, joiners, variation selectors.
bool ClingsToPrevious(char32_t cp);

// True for characters of no script of their own (digits, punctuation,
// marks): they take the script, and where it has them the face, of the
// text around them.
bool HasNoScript(char32_t cp);

// The runs of utf8 (which must be valid) in logical order; `faceOf` names
// the face slot serving a character.
// Characters of no script of their own
// (digits, punctuation, marks) join the run around them; a run of nothing
// else counts as Latin. Broken UTF-8 ends the runs where it starts.
// `faceOf(cp, previous)` is told the face slot of the character before (-1
// at the start).
std::vector<TTextRun> SplitRuns(std::string_view utf8,
                                const std::function<int(char32_t, int)>& faceOf);

// The order to lay runs out left to right: reversed when the text's first
// character with a direction of its own is right-to-left (a word is one
// direction's: what mixes inside one is rare enough to set in that order).
bool FirstStrongIsRtl(std::string_view utf8);
