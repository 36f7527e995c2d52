// The base of our printer context targets: a target that remembers, in
// words for the user, the first thing that went wrong with its documents.
// Printing code only (it includes the platform layer's seam).
#pragma once

#include <string>

#include "platform/printing.h"

class TPrintTargetBase : public plat::PrintTarget {
 public:
  // The first failure so far; empty while all went well.
  virtual std::string Failure() const { return Failure_; }

 protected:
  void Fail(const std::string& what) {
    if (Failure_.empty()) Failure_ = what;
  }

 private:
  std::string Failure_;
};
