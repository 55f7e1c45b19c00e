#include "prefstore/db/NmdStatementCache.h"

#include <sqlite3.h>

NmdStatementCache::~NmdStatementCache() { Clear(); }

sqlite3_stmt* NmdStatementCache::Get(sqlite3* db, const std::string& sql, int& code) {
  if (db != connection) {
    Clear();
    connection = db;
  }
  auto found = statements.find(sql);
  if (found != statements.end()) {
    code = SQLITE_OK;
    return found->second;
  }
  if (statements.size() >= kMaxStatements) Clear(), connection = db;
  sqlite3_stmt* statement = nullptr;
  code = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()) + 1,
                            SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  if (code != SQLITE_OK || statement == nullptr) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  statements.emplace(sql, statement);
  return statement;
}

void NmdStatementCache::Clear() {
  for (auto& entry : statements) sqlite3_finalize(entry.second);
  statements.clear();
  connection = nullptr;
}
