#pragma once
// NmdStatementCache: the prepared statements of one SQLite connection, kept
// by their SQL text so that the database layer prepares each of its few
// statement shapes once per connection. A statement handed out is reset and
// its bindings cleared by the runner after each run.
//
// Owned by the nmbDb that owns the connection, and used by the same single
// thread. Clear() finalizes every statement; it must run before the
// connection is closed or replaced.

#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class NmdStatementCache {
 public:
  NmdStatementCache() = default;
  ~NmdStatementCache();
  NmdStatementCache(const NmdStatementCache&) = delete;
  NmdStatementCache& operator=(const NmdStatementCache&) = delete;

  // The prepared statement of `sql` on `db`, prepared now when it is not kept
  // yet; null with the SQLite code in `code` when it cannot be prepared (null
  // with SQLITE_OK for a text without a statement). Statements of another
  // connection are dropped first.
  sqlite3_stmt* Get(sqlite3* db, const std::string& sql, int& code);
  void Clear();

 private:
  // More shapes than the layer has; a cache that fills up starts afresh.
  static constexpr size_t kMaxStatements = 32;

  sqlite3* connection = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements;
};
