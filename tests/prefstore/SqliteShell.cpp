/*
 * Drives the sqlite3 program as a child process, either for one statement text or as a session
 * kept open on a file. Both collect the output line by line, and -bail makes the shell stop at the
 * first error, which is how a failure is noticed.
 */
#include "tests/prefstore/SqliteShell.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace storetest {

std::optional<std::vector<std::string>> SqliteShell(const std::string& path,
                                                    const std::string& sql) {
  vorbtest::Subprocess shell({"/usr/bin/sqlite3", "-batch", "-bail", path, sql});
  if (!shell.started()) return std::nullopt;
  shell.CloseInput();
  // The output is read to its end before Wait, because a child whose output nobody takes can block
  // and not exit.
  std::vector<std::string> lines;
  while (auto line = shell.ReadLine()) lines.push_back(*line);
  if (shell.Wait() != 0) return std::nullopt;
  return lines;
}

std::vector<std::string> ShellLines(const std::string& path, const std::string& sql) {
  auto lines = SqliteShell(path, sql);
  if (!lines) ADD_FAILURE() << "sqlite3 failed on " << path << ": " << sql;
  return lines.value_or(std::vector<std::string>{});
}

SqliteSession::SqliteSession(const std::string& path)
    : shell({"/usr/bin/sqlite3", "-batch", "-bail", path}) {}

std::optional<std::vector<std::string>> SqliteSession::Run(const std::string& sql) {
  // Selected after the statements, so that its line marks the end of their output; if the shell
  // stops first, the lines run out without it.
  std::string done = "session-marker-" + std::to_string(++marker);
  if (!shell.Send(sql) || !shell.Send("SELECT '" + done + "';")) return std::nullopt;
  std::vector<std::string> lines;
  while (auto line = shell.ReadLine()) {
    if (*line == done) return lines;
    lines.push_back(*line);
  }
  return std::nullopt;
}

void SqliteSession::Kill() {
  shell.Kill(SIGKILL);
  shell.Wait();
}

int SqliteSession::Finish() {
  shell.CloseInput();
  while (shell.ReadLine()) {
  }
  return shell.Wait();
}

}  // namespace storetest
