// A progress bar on standard error, drawn only when standard error is a
// terminal that takes control sequences (never into a log or a pipe, nor
// where TERM is unset or "dumb"), at most a few times a second.
#pragma once

#include <chrono>
#include <string>

// Whether standard error is a terminal that takes control sequences.
bool StderrTakesControls();

class TProgress {
 public:
  // shown false (--quiet): never drawn.
  explicit TProgress(std::string label, bool shown = true);
  ~TProgress();  // clears the bar
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  // done of total steps, with a short note ("37 pages").
  void Show(long done, long total, const std::string& note);
  void Finish();

  bool Active() const { return active_; }

 private:
  std::string label_;
  bool active_ = false;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};
