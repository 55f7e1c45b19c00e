/*
 * Installs a copy of the platform's SQLite VFS whose open function first asks two shared counters
 * whether to fail. The setters arm a counter for database or journal opens, and an open that is
 * not refused is forwarded to the real VFS. Constructor and destructor both zero the counters.
 */
#include "tests/prefstore/db/FaultVfs.h"

#include <sqlite3.h>

#include <atomic>

namespace storetest {
namespace {

struct Refusal {
  std::atomic<int> code{SQLITE_OK};
  std::atomic<int> times{0};

  // True (and one use spent) when this open is to fail.
  bool Take() {
    int left = times.load();
    // A failed exchange reloads `left`, so racing opens cannot spend one use twice. With times 2,
    // two calls return true and the third false; a negative count is not decremented.
    while (left != 0) {
      if (left < 0) return true;
      if (times.compare_exchange_weak(left, left - 1)) return true;
    }
    return false;
  }
};

Refusal databaseRefusal;
Refusal journalRefusal;
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs faultVfs;

int FaultOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  if ((flags & SQLITE_OPEN_MAIN_DB) && databaseRefusal.Take()) {
    // SQLite calls xClose after a failed open unless pMethods is null.
    file->pMethods = nullptr;
    return databaseRefusal.code.load();
  }
  if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && journalRefusal.Take()) {
    file->pMethods = nullptr;
    return journalRefusal.code.load();
  }
  return realVfs->xOpen(realVfs, name, file, flags, outFlags);
}

}  // namespace

ScopedFaultVfs::ScopedFaultVfs() {
  sqlite3_initialize();
  if (realVfs == nullptr) {
    realVfs = sqlite3_vfs_find(nullptr);
    faultVfs = *realVfs;
    faultVfs.zName = "store-fault";
    faultVfs.pNext = nullptr;
    faultVfs.xOpen = FaultOpen;
  }
  databaseRefusal.times = 0;
  journalRefusal.times = 0;
  sqlite3_vfs_register(&faultVfs, 1);
}

ScopedFaultVfs::~ScopedFaultVfs() {
  databaseRefusal.times = 0;
  journalRefusal.times = 0;
  sqlite3_vfs_unregister(&faultVfs);
  sqlite3_vfs_register(realVfs, 1);
}

void ScopedFaultVfs::RefuseDatabaseOpens(int code, int times) {
  databaseRefusal.code = code;
  databaseRefusal.times = times;
}

void ScopedFaultVfs::RefuseJournalOpens(int code, int times) {
  journalRefusal.code = code;
  journalRefusal.times = times;
}

}  // namespace storetest
