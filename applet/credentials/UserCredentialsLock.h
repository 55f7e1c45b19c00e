#pragma once
// UserCredentialsLock: while it lives, the stored credentials of one user
// identifier (the user record in the preferences store and its password item
// in the keychain) are changed or read by nobody else, neither by another
// thread of this process nor by another process of the user.
//
// Threads of this process wait on one process-wide mutex; processes wait on a
// slot of the lock file "QLTSignIn.lock" beside the per-user store file, the
// slot chosen by a digest of the identifier (no path or name is ever made of
// the identifier's text). The kernel gives the slot back when its holder's
// process ends in any way, so a killed holder never blocks another. Two
// identifiers whose digests meet in one slot only wait for each other.
//
// Not recursive: a thread that holds one must not make a second. Any thread.

#include <mutex>
#include <string>

#include "platform/files/FileSlotLock.h"

class UserCredentialsLock {
 public:
  // Waits for the mutex, then for the identifier's slot. `wait` false takes
  // each only when it is free, and none when either is busy (for probes).
  explicit UserCredentialsLock(const std::string& userGUID, bool wait = true);
  UserCredentialsLock(const UserCredentialsLock&) = delete;
  UserCredentialsLock& operator=(const UserCredentialsLock&) = delete;

  // True when both are held. When the slot cannot be had (the store's folder
  // cannot be found or made, the lock file cannot be opened), a waiting lock
  // holds the mutex alone and this is false: other processes are not kept out.
  bool held() const { return slot_.held(); }

 private:
  std::unique_lock<std::mutex> threads_;
  platform::FileSlotLock slot_;
};
