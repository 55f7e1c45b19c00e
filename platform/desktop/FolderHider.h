#pragma once
// FolderHider: sets or clears a folder's "hidden" flag.
//
// Linux file systems have no such flag (only a name starting with "." hides
// a folder, and nothing here renames). SetHidden changes nothing and answers
// false; callers that ignore the flag's result go on as the platform's would.
// Tests install a fake.
//
// Thread-safe.

#include <string>

namespace platform {

class FolderHider {
 public:
  virtual ~FolderHider() = default;

  // True when the folder's flag now says `hidden`.
  virtual bool SetHidden(const std::string& folder, bool hidden) = 0;

  static FolderHider& Current();
  static void Install(FolderHider* hider);  // null: the Linux one
};

}  // namespace platform
