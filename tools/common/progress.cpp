#include "tools/common/progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool StderrTakesControls() {
  const char* term = std::getenv("TERM");
  return isatty(2) == 1 && term && *term && std::strcmp(term, "dumb") != 0;
}

TProgress::TProgress(std::string label, bool shown)
    : label_(std::move(label)), active_(shown && StderrTakesControls()) {}

TProgress::~TProgress() { Finish(); }

void TProgress::Show(long done, long total, const std::string& note) {
  if (!active_) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && done < total && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  constexpr int BarCells = 30;
  const long filled = total > 0 ? done * BarCells / total : 0;
  std::string bar(static_cast<size_t>(BarCells), ' ');
  for (long i = 0; i < filled && i < BarCells; ++i) bar[static_cast<size_t>(i)] = '#';
  const long percent = total > 0 ? done * 100 / total : 0;
  std::fprintf(stderr, "\r%s [%s] %3ld%% %s\x1b[K", label_.c_str(), bar.c_str(), percent,
               note.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void TProgress::Finish() {
  if (!active_ || !drawn_) return;
  std::fprintf(stderr, "\r\x1b[K");
  std::fflush(stderr);
  drawn_ = false;
}
