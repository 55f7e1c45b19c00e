#pragma once
// ProcessRaiser: brings a running application to the front.
//
// On Linux there is nothing to raise: no process is ever found among "the
// user's applications", so Raise answers false and callers that wait for it
// end their wait as for an application that never showed up. Tests install a
// fake.
//
// Thread-safe.

#include <sys/types.h>

namespace platform {

class ProcessRaiser {
 public:
  virtual ~ProcessRaiser() = default;

  // True when the process was found among the user's applications and
  // brought to the front; false when there is nothing (yet) to raise.
  virtual bool Raise(pid_t pid) = 0;

  static ProcessRaiser& Current();
  static void Install(ProcessRaiser* raiser);  // null: the Linux one
};

}  // namespace platform
