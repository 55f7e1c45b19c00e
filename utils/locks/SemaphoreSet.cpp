#include "utils/locks/SemaphoreSet.h"

#include <sys/ipc.h>
#include <sys/sem.h>

#include <cerrno>

namespace vorb {
namespace semaphore {

key_t KeyFor(const std::string& path, int id) {
  if (path.empty()) return -1;
  return ftok(path.c_str(), id);
}

int OpenExisting(key_t key) { return semget(key, 0, 0); }

int OpenOrMake(key_t key, int count, bool& made) {
  made = false;
  // Between our failed open and our create another process may make the set,
  // or the last user may remove it again; a few rounds settle either race.
  for (int round = 0; round < 64; ++round) {
    int set = semget(key, 0, 0);
    if (set >= 0) return set;
    if (errno != ENOENT) return kNoSet;
    set = semget(key, count, IPC_CREAT | IPC_EXCL | 0666);
    if (set >= 0) {
      made = true;
      return set;
    }
    if (errno != EEXIST) return kNoSet;
  }
  return kNoSet;
}

bool Operate(int set, int index, int delta, bool wait, bool undo) {
  if (set == kNoSet) return false;
  struct sembuf op;
  op.sem_num = static_cast<unsigned short>(index);
  op.sem_op = static_cast<short>(delta);
  op.sem_flg = static_cast<short>((wait ? 0 : IPC_NOWAIT) | (undo ? SEM_UNDO : 0));
  for (;;) {
    if (semop(set, &op, 1) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool SetValue(int set, int index, int value) {
  if (set == kNoSet) return false;
  return semctl(set, index, SETVAL, value) == 0;
}

int Value(int set, int index) {
  if (set == kNoSet) return -1;
  return semctl(set, index, GETVAL);
}

bool Remove(int set) {
  if (set == kNoSet) return false;
  return semctl(set, 0, IPC_RMID) == 0;
}

}  // namespace semaphore
}  // namespace vorb
