#pragma once
// The sqlite3 shell as an independent reader and second connection of store
// files in tests.

#include <optional>
#include <string>
#include <vector>

#include "tests/support/Subprocess.h"

namespace storetest {

// Runs `sqlite3 -batch -bail <path> <sql>`; the lines it printed, or nothing
// when it failed.
std::optional<std::vector<std::string>> SqliteShell(const std::string& path,
                                                    const std::string& sql);

// The lines of SqliteShell; a failed run is a test failure and gives none.
std::vector<std::string> ShellLines(const std::string& path, const std::string& sql);

// A shell kept running on a store file: a second connection that can hold a
// lock, or a writer to kill in the middle of a transaction. The destructor
// kills it.
class SqliteSession {
 public:
  explicit SqliteSession(const std::string& path);

  // Runs `sql` and waits until the shell has finished it; its output lines,
  // or nothing when it failed or died.
  std::optional<std::vector<std::string>> Run(const std::string& sql);
  // SIGKILL, then reaped.
  void Kill();
  // Closes its input and waits for it to end: its exit status.
  int Finish();

 private:
  vorbtest::Subprocess shell;
  int marker = 0;
};

}  // namespace storetest
