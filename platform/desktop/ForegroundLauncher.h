#pragma once
// ForegroundLauncher: starts a program as the user's foreground application.
//
// On Linux a plain start through the process runner: the program runs with
// its arguments, nobody waits for it, and it is reaped when it ends. The
// window system decides what is in front. Tests install a fake.
//
// A launcher answers Started, Failed, or NotPrepared: the launch request
// itself could not be put together, and the caller may start the program
// another way. The Linux launcher never answers NotPrepared.
//
// Thread-safe.

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

class ForegroundLauncher {
 public:
  enum class Answer { Started, Failed, NotPrepared };

  virtual ~ForegroundLauncher() = default;

  // Starts `program` with `arguments`; newInstance asks for a further instance
  // when one runs already (no difference on Linux). When it started, *pid
  // (when given) gets its process ID.
  virtual Answer Launch(const std::string& program, const std::vector<std::string>& arguments,
                        bool newInstance, pid_t* pid) = 0;

  static ForegroundLauncher& Current();
  static void Install(ForegroundLauncher* launcher);  // null: the Linux one
};

}  // namespace platform
