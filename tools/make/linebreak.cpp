#include "tools/make/linebreak.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The division rounds up because leftover pixels make some spaces one wider: 7 pixels over 3
// spaces of 4 give a widest gap of 4 + 3 = 7, a ratio of 1.75. A negative extra counts as zero.
double GapRatio(int space, int spaces, int extra) {
  if (space <= 0 || spaces <= 0) return 1.0;
  const int widest = space + (std::max(extra, 0) + spaces - 1) / spaces;
  return static_cast<double>(widest) / space;
}

namespace {

constexpr double NoFit = std::numeric_limits<double>::infinity();
constexpr int FitClasses = 4;     // very loose, loose, decent, tight
constexpr double Overfull = 1e9;  // badness of a line wider than its room

// A place a line may end: word w, point p (-1 the word's end).
struct TCandidate {
  size_t Word;
  int Point;
};

struct TState {
  double Demerits = NoFit;
  int From = -1;  // candidate index of the line's start, -1 the paragraph's
  int FromRun = 0, FromFit = 2;
};

class TBreaker {
 public:
  TBreaker(const std::vector<TBreakWord>& words, const TBreakParams& p) : W(words), P(p) {
    FirstCandidate.reserve(W.size() + 1);
    for (size_t w = 0; w < W.size(); ++w) {
      FirstCandidate.push_back(C.size());
      for (size_t q = 0; q < W[w].PrefixWidth.size(); ++q) C.push_back({w, static_cast<int>(q)});
      C.push_back({w, -1});
    }
    FirstCandidate.push_back(C.size());
    States.assign(C.size() * Runs() * FitClasses, TState());
  }

  std::vector<TBreakAt> Run() {
    if (W.empty()) return {};
    Extend(-1, 0, 2, 0.0);
    for (size_t c = 0; c < C.size(); ++c)
      for (int run = 0; run < Runs(); ++run)
        for (int fit = 0; fit < FitClasses; ++fit) {
          const TState& s = At(c, run, fit);
          if (s.Demerits != NoFit && !IsLast(c)) Extend(static_cast<int>(c), run, fit, s.Demerits);
        }
    // The best state at the paragraph's end, then back along the path.
    const size_t last = C.size() - 1;
    int bestRun = 0, bestFit = 0;
    for (int run = 0; run < Runs(); ++run)
      for (int fit = 0; fit < FitClasses; ++fit)
        if (At(last, run, fit).Demerits < At(last, bestRun, bestFit).Demerits)
          bestRun = run, bestFit = fit;
    std::vector<TBreakAt> out;
    int c = static_cast<int>(last), run = bestRun, fit = bestFit;
    while (c >= 0) {
      out.push_back({C[static_cast<size_t>(c)].Word, C[static_cast<size_t>(c)].Point});
      const TState& s = At(static_cast<size_t>(c), run, fit);
      c = s.From;
      run = s.FromRun;
      fit = s.FromFit;
    }
    std::reverse(out.begin(), out.end());
    return out;
  }

 private:
  int Runs() const { return std::max(1, P.MaxHyphenRun + 1); }
  TState& At(size_t c, int run, int fit) { return States[(c * Runs() + run) * FitClasses + fit]; }
  bool IsLast(size_t c) const { return c + 1 == C.size(); }

  // Every line that starts after candidate `from` (-1: the paragraph's start).
  void Extend(int from, int run, int fit, double base) {
    long acc = 0;
    int pieces = 0;
    size_t firstWhole = 0;
    if (from >= 0) {
      const TCandidate& a = C[static_cast<size_t>(from)];
      firstWhole = a.Word + 1;
      if (a.Point >= 0) {
        acc = W[a.Word].SuffixWidth[static_cast<size_t>(a.Point)];
        pieces = 1;
      }
    }
    const int room = from < 0 ? P.FirstRoom : P.Room;
    const bool fromHyphen = from >= 0 && C[static_cast<size_t>(from)].Point >= 0;
    size_t c = FirstCandidateOf(firstWhole);
    // The rest of a word broken at the line's start may end the line alone
    // (a word wider than the column leaves a rest too long to share one).
    if (fromHyphen && acc <= room && W[C[static_cast<size_t>(from)].Word].Width > room)
      Try(from, run, fit, base, c - 1, acc, 0, room, fromHyphen, true);
    if (fromHyphen) TryMiddles(from, run, fit, base, room);
    for (size_t v = firstWhole; v < W.size(); ++v) {
      const long base0 = acc + (pieces > 0 ? P.Space : 0);
      if (pieces > 0 && base0 > room + (P.Justify ? long(pieces) * P.Shrink : 0)) break;
      for (size_t q = 0; q < W[v].PrefixWidth.size(); ++q, ++c)
        Try(from, run, fit, base, c, base0 + W[v].PrefixWidth[q], pieces, room, fromHyphen);
      Try(from, run, fit, base, c, base0 + W[v].Width, pieces, room, fromHyphen);
      ++c;
      acc = base0 + W[v].Width;
      ++pieces;
    }
  }

  // Lines that hold only a middle piece of a long word broken at `from`.
  void TryMiddles(int from, int run, int fit, double base, int room) {
    const TCandidate& a = C[static_cast<size_t>(from)];
    const TBreakWord& w = W[a.Word];
    const size_t n = w.PrefixWidth.size(), p = static_cast<size_t>(a.Point);
    if (w.MiddleWidth.size() != n * n) return;
    for (size_t q = p + 1; q < n; ++q) {
      const int width = w.MiddleWidth[p * n + q];
      if (width > room) break;  // the pieces only grow
      Try(from, run, fit, base, FirstCandidateOf(a.Word) + q, width, 0, room, true, true);
    }
  }

  // Looked up, not counted again from the paragraph's start: a line is
  // tried from every candidate, so counting made the paragraph quadratic.
  size_t FirstCandidateOf(size_t word) const { return FirstCandidate[std::min(word, W.size())]; }

  // restAlone: the line holds only the rest of a word broken before it,
  // set flush left as a paragraph's last line is.
  void Try(int from, int run, int fit, double base, size_t to, long width, int spaces, int room,
           bool fromHyphen, bool restAlone = false) {
    const long shrinkable = P.Justify ? long(spaces) * P.Shrink : 0;
    // A lone word too wide still gets its line.
    if (width > room + shrinkable && spaces > 0) return;
    const bool hyphen = C[to].Point >= 0;
    // A word of three lines or more has a hyphen on each but its last,
    // however many in a row that makes.
    const int newRun = hyphen ? (restAlone ? std::min(run + 1, Runs() - 1) : run + 1) : 0;
    if (newRun >= Runs()) return;
    const bool last = IsLast(to);
    double badness = 0;
    int newFit = 2;
    const double slack = static_cast<double>(std::max<long>(room - width, 0));
    if (P.Justify && width > room && spaces > 0) {
      const double r = double(width - room) / double(shrinkable);
      badness = 100.0 * r * r * r;
      newFit = r > 0.5 ? 3 : 2;
    } else if (P.Justify) {
      if (!last && !restAlone) {
        // No cap on badness: with no way to shrink, every way to set a
        // paragraph may be loose, and the least loose must still win.
        if (spaces == 0) {
          badness = slack > 0 ? 1e7 : 0;
          newFit = slack > 0 ? 0 : 2;
        } else {
          const double r = slack / (spaces * P.Space * P.Stretch);
          badness = 100.0 * r * r * r;
          // Past ratio 1 a space shows as a hole: avoid that above all.
          if (r > 1.0) badness += P.LoosePenalty;
          newFit = r > 1.0 ? 0 : r > 0.5 ? 1 : 2;
        }
      }
    } else if (!last) {
      badness = slack * slack;
    }
    // A lone word wider than its line is the last resort, after any way
    // of breaking it that fits.
    if (width > room + shrinkable) badness += Overfull;
    double d = (P.LinePenalty + badness) * (P.LinePenalty + badness);
    if (hyphen) d += double(P.HyphenPenalty) * P.HyphenPenalty;
    if (hyphen && fromHyphen) d += P.DoubleHyphenDemerits;
    if (last && fromHyphen) d += P.FinalHyphenDemerits;
    if (P.Justify && std::abs(newFit - fit) > 1) d += P.FitnessDemerits;
    TState& s = At(to, newRun, newFit);
    if (base + d < s.Demerits) {
      s.Demerits = base + d;
      s.From = from;
      s.FromRun = run;
      s.FromFit = fit;
    }
  }

  const std::vector<TBreakWord>& W;
  const TBreakParams& P;
  std::vector<TCandidate> C;
  std::vector<size_t> FirstCandidate;  // per word (and one past the last): its first candidate
  std::vector<TState> States;
};

}  // namespace

std::vector<TBreakAt> BreakParagraph(const std::vector<TBreakWord>& words, const TBreakParams& p) {
  return TBreaker(words, p).Run();
}
