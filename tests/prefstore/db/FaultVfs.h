#pragma once
// A fault-injecting seam for the database layer's tests: a wrapping
// sqlite3_vfs, installed as the process's default while an object lives,
// that refuses chosen opens of the main database file or of its rollback
// journal with a chosen SQLite code (SQLITE_CANTOPEN stands for a file the
// process may not open). Everything else goes to the real VFS unchanged.

namespace storetest {

class ScopedFaultVfs {
 public:
  ScopedFaultVfs();
  ~ScopedFaultVfs();
  ScopedFaultVfs(const ScopedFaultVfs&) = delete;
  ScopedFaultVfs& operator=(const ScopedFaultVfs&) = delete;

  // The next `times` opens of the main database (-1: every one) fail with `code`.
  void RefuseDatabaseOpens(int code, int times);
  // The next `times` opens of a rollback journal (-1: every one) fail with `code`.
  void RefuseJournalOpens(int code, int times);
};

}  // namespace storetest
