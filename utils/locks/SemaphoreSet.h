#pragma once
// The System V semaphore calls under the lock classes of this folder. The
// locks are themselves the operating-system wrapper they describe, so this
// file calls the system directly rather than through platform/.
//
// Every set is made with IPC_CREAT | IPC_EXCL and the permissions 0666, so
// exactly one process makes it and only that one initialises it; everyone
// else opens it as it is. A blocking operation interrupted by a signal is
// retried. Thread-safe (plain system calls).

#include <sys/types.h>

#include <string>

namespace vorb {
namespace semaphore {

constexpr int kNoSet = -1;

// ftok of an existing path and an id (only its low 8 bits count); -1 on failure.
key_t KeyFor(const std::string& path, int id);

// Opens the set of the key, or makes it with `count` semaphores (all 0). Sets
// `made` when this call made it. -1 when it can be neither opened nor made.
int OpenOrMake(key_t key, int count, bool& made);

// Opens the set of the key without making it; -1 when there is none.
int OpenExisting(key_t key);

// One semop of one semaphore by `delta`. `wait` false adds IPC_NOWAIT;
// `undo` adds SEM_UNDO. True on success.
bool Operate(int set, int index, int delta, bool wait, bool undo);

// SETVAL; true on success.
bool SetValue(int set, int index, int value);

// GETVAL; -1 when it cannot be read.
int Value(int set, int index);

// IPC_RMID; true on success.
bool Remove(int set);

}  // namespace semaphore
}  // namespace vorb
