#pragma once
// vorb::BinaryLock: a mutex shared by every process of the machine, one per
// key (the log file target keys it on its file's path and the id 11).
//
// The set has two semaphores: 0 counts the objects that use it (without
// SEM_UNDO, so a process that dies keeps its count), 1 is the mutex (1 free,
// 0 taken; taken and given with SEM_UNDO, so a dying holder frees it). The
// last object to finalize removes the set. Not recursive; one object is used
// by one thread at a time.

#include <string>

namespace vorb {

class BinaryLock {
 public:
  BinaryLock() = default;
  BinaryLock(const BinaryLock&) = delete;
  BinaryLock& operator=(const BinaryLock&) = delete;
  // Leaves the set like finalize when the object still has one.
  ~BinaryLock();

  // Opens or makes the set of ftok(path, id) and counts this object as a
  // user. True when the object has a set afterwards (also when it had one).
  bool create(std::string path, int id);
  // Takes the mutex, waiting as long as it takes.
  bool wait();
  // Takes the mutex only when it is free; false at once when it is busy.
  bool signal();
  // Gives the mutex back.
  bool release();
  // The users count; -1 without a set or when it cannot be read.
  int getReferenceCount();
  // Stops using the set; the last user removes it. The object has no set
  // afterwards in every case.
  bool finalize();

 private:
  int setId = -1;
};

}  // namespace vorb
