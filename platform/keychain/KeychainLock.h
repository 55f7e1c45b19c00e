#pragma once
// KeychainLock: the lock of the user's keychain that makes one add (the search
// for its pair and the create) a single step for every process of the user,
// so two processes that add one pair at the same moment leave one item.
//
// It is the first slot of the empty file "vorb.keychain.lock"
// (platform/files/FileSlotLock.h: mode 0600, never reached through a link) in
// the user's runtime folder ($XDG_RUNTIME_DIR when it names a folder: the
// user's own, kept in memory and gone at logout), else in the user's
// Application Support folder (platform/folders/KnownFolders.h). The kernel
// gives the lock back when the descriptor of its holder closes, however the
// holding process ends, so a process that dies holding it never blocks
// another. The library never removes the file.
//
// One object is one hold, given back when the object goes. An object is used
// by one thread; a second object, in this process or another, waits for the
// first.

#include <chrono>
#include <string>

#include "platform/files/FileSlotLock.h"

namespace platform {

class KeychainLock {
 public:
  // Waits for the lock until `until` has passed; held() says whether it came.
  explicit KeychainLock(std::chrono::steady_clock::time_point until);
  KeychainLock(const KeychainLock&) = delete;
  KeychainLock& operator=(const KeychainLock&) = delete;

  bool held() const { return slot_.held(); }

  // The lock file's path, or "" when the user has no folder for it.
  static std::string Path();

 private:
  FileSlotLock slot_;
};

}  // namespace platform
