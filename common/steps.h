// The steps of file and device operations and what a failing one means. Unarmed (no policy) the
// Error of a failing step ends the module; a printing module arms the printer-error prompt, which
// returns to have the step done again or leaves the program.
#pragma once

#include "error.h"

namespace kiv {

class FailurePolicy {
 public:
  virtual ~FailurePolicy() = default;
  // Returns to retry the step that failed; throws to give up.
  virtual void stepFailed(const Error& error) = 0;
};

// Runs steps (opening, reading a block, writing, sending to the printer) under the policy: a
// failure goes to the policy, which retries the step or gives up. Without a policy the Error
// goes on to the caller.
class StepRunner {
 public:
  template <class Step>
  auto attempt(Step&& step) -> decltype(step()) {
    for (;;) {
      try {
        return step();
      } catch (const Error& error) {
        if (policy_ == nullptr) throw;
        policy_->stepFailed(error);
      }
    }
  }
  void setFailurePolicy(FailurePolicy* policy) { policy_ = policy; }

 private:
  FailurePolicy* policy_ = nullptr;
};

}  // namespace kiv
