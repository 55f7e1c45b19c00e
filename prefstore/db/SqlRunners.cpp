#include "prefstore/db/SqlRunners.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <utility>

#include "prefstore/StoreLog.h"
#include "prefstore/db/NmdRetry.h"

namespace {

using RowHandler = int (*)(void*, int, char**, char**);

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Resets a kept statement and forgets its bindings, which point into the
// caller's texts, whatever way a run ends.
struct KeptStatementReset {
  void operator()(sqlite3_stmt* statement) const {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

// Steps through the prepared and bound statement, handing each row to the
// handler as arrays; the SQLite result code.
struct ArrayRows {
  RowHandler handler;
  void* context;

  int operator()(sqlite3_stmt* prepared, bool& rowsHanded) const {
    std::vector<char*> cells;
    std::vector<char*> names;
    for (;;) {
      int code = sqlite3_step(prepared);
      if (code == SQLITE_DONE) return SQLITE_OK;
      if (code != SQLITE_ROW) return code;
      int columns = sqlite3_column_count(prepared);
      if (columns == 0 || handler == nullptr) continue;
      cells.resize(columns);
      names.resize(columns);
      for (int c = 0; c < columns; ++c) {
        cells[c] =
            reinterpret_cast<char*>(const_cast<unsigned char*>(sqlite3_column_text(prepared, c)));
        names[c] = const_cast<char*>(sqlite3_column_name(prepared, c));
      }
      rowsHanded = true;
      if (handler(context, columns, cells.data(), names.data()) != 0) return SQLITE_ABORT;
    }
  }
};

// The field of nmbDataCells that a column of this name fills, or null.
const char* nmbDataCells::*FieldNamed(const char* name) {
  // SQLite answers a null name when it runs out of memory. The comparisons below are
  // case-sensitive, so "subdomain" matches no field.
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, "domain") == 0) return &nmbDataCells::domain;
  if (std::strcmp(name, "subDomain") == 0) return &nmbDataCells::subDomain;
  if (std::strcmp(name, "key") == 0) return &nmbDataCells::key;
  if (std::strcmp(name, "value") == 0) return &nmbDataCells::value;
  return nullptr;
}

// Steps through the statement, handing each row to the sink by the rule of
// sqlNmbDataCallback, with the columns matched to the fields at the first row.
struct CellRows {
  NmbDataSink sink;
  void* context;

  int operator()(sqlite3_stmt* prepared, bool& rowsHanded) const {
    std::vector<const char * nmbDataCells::*> fields;
    bool firstNamed = false;
    bool resolved = false;
    for (;;) {
      int code = sqlite3_step(prepared);
      if (code == SQLITE_DONE) return SQLITE_OK;
      if (code != SQLITE_ROW) return code;
      if (!resolved) {
        int columns = sqlite3_column_count(prepared);
        fields.resize(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) fields[c] = FieldNamed(sqlite3_column_name(prepared, c));
        firstNamed = columns > 0 && sqlite3_column_name(prepared, 0) != nullptr;
        resolved = true;
      }
      if (fields.empty()) continue;
      rowsHanded = true;
      // Each cell is read once: every read takes the connection's mutex.
      const unsigned char* first = sqlite3_column_text(prepared, 0);
      if (!firstNamed || first == nullptr) {
        NMB_LOG_WARN("Invalid arguments to sqlNmbDataCallback");
        continue;
      }
      nmbDataCells row;
      bool taken = false;
      for (size_t c = 0; c < fields.size(); ++c) {
        if (fields[c] == nullptr) continue;
        const unsigned char* text =
            c == 0 ? first : sqlite3_column_text(prepared, static_cast<int>(c));
        if (text == nullptr) continue;
        row.*fields[c] = reinterpret_cast<const char*>(text);
        taken = true;
      }
      if (taken) sink(context, row);
    }
  }
};

int Bind(sqlite3_stmt* prepared, const NmdStatement& statement) {
  for (size_t i = 0; i < statement.values.size(); ++i) {
    const std::string& value = statement.values[i];
    int code = sqlite3_bind_text(prepared, static_cast<int>(i) + 1, value.data(),
                                 static_cast<int>(value.size()), SQLITE_STATIC);
    if (code != SQLITE_OK) return code;
  }
  return SQLITE_OK;
}

// One run of the statement, prepared for it or taken from the cache; the
// SQLite result code. `rowsHanded` tells whether any row went to the handler.
template <class Rows>
int RunOnce(sqlite3* db, const NmdStatement& statement, NmdStatementCache* cache, const Rows& rows,
            bool& rowsHanded) {
  int code = SQLITE_OK;
  if (cache != nullptr) {
    sqlite3_stmt* kept = cache->Get(db, statement.sql, code);
    if (kept == nullptr) return code;
    std::unique_ptr<sqlite3_stmt, KeptStatementReset> resetAfterRun(kept);
    code = Bind(kept, statement);
    return code != SQLITE_OK ? code : rows(kept, rowsHanded);
  }
  sqlite3_stmt* raw = nullptr;
  code = sqlite3_prepare_v2(db, statement.sql.c_str(), static_cast<int>(statement.sql.size()) + 1,
                            &raw, nullptr);
  StatementHandle prepared(raw);
  if (code != SQLITE_OK) return code;
  if (!prepared) return SQLITE_OK;  // only blanks or a comment
  code = Bind(prepared.get(), statement);
  return code != SQLITE_OK ? code : rows(prepared.get(), rowsHanded);
}

template <class Rows>
int RunWithTries(sqlite3* db, const NmdStatement& statement, NmdStatementCache* cache,
                 const Rows& rows) {
  int tries = 0;
  int maxTries = -1;
  for (;;) {
    bool rowsHanded = false;
    int code = RunOnce(db, statement, cache, rows, rowsHanded);
    if ((code & 0xFF) != SQLITE_BUSY) return code;
    if (maxTries < 0) maxTries = prefstore::NmdBusyTries();
    prefstore::NmdBusyPause();
    if (++tries >= maxTries || rowsHanded) return code;
  }
}

// The log lines and the status of a finished run.
NmdStatus Finished(sqlite3* db, const NmdStatement& statement, int code) {
  if (code == SQLITE_OK) return NMD_OK;
  NMB_LOG_WARN("Error could not executeGeneralSQLQuery. error :%d errorMsg: %s", code,
               sqlite3_errmsg(db));
  NMB_LOG_WARN("Sql Query Failed %s.", statement.sql.c_str());
  return nmdErrSqliteErrMap(code);
}

// The sink behind executeNmbDataSQLQuery: copies the borrowed cells into a record of its own. A
// null cell leaves its field empty, so NULL and an empty text look alike in the result.
void AppendRow(void* context, const nmbDataCells& cells) {
  if (context == nullptr) {
    NMB_LOG_WARN("Invalid arguments to sqlNmbDataCallback");
    return;
  }
  nmbData row;
  for (auto field : {std::make_pair(&nmbDataCells::domain, &nmbData::domain),
                     std::make_pair(&nmbDataCells::subDomain, &nmbData::subDomain),
                     std::make_pair(&nmbDataCells::key, &nmbData::key),
                     std::make_pair(&nmbDataCells::value, &nmbData::value)}) {
    if (cells.*field.first != nullptr) (row.*field.second).assign(cells.*field.first);
  }
  static_cast<std::vector<nmbData>*>(context)->push_back(std::move(row));
}

}  // namespace

NmdStatus executeGeneralSQLQuery(sqlite3* db, const NmdStatement& statement, std::string* text,
                                 NmdStatementCache* cache) {
  if (db == nullptr) return NMD_INVALID_ARGUMENTS;
  return Finished(db, statement,
                  RunWithTries(db, statement, cache, ArrayRows{sqlValueStringCallback, text}));
}

NmdStatus executeNmbDataSQLQuery(sqlite3* db, const NmdStatement& statement,
                                 std::vector<nmbData>* rows, NmdStatementCache* cache) {
  return executeNmbDataSQLRows(db, statement, AppendRow, rows, cache);
}

NmdStatus executeNmbDataSQLRows(sqlite3* db, const NmdStatement& statement, NmbDataSink sink,
                                void* context, NmdStatementCache* cache) {
  if (db == nullptr || statement.sql.empty() || sink == nullptr) {
    NMB_LOG_WARN("Invalid arguments to executeNmbDataSQLQuery");
    return NMD_INVALID_ARGUMENTS;
  }
  return Finished(db, statement, RunWithTries(db, statement, cache, CellRows{sink, context}));
}

// Each cell overwrites the one before it: a row of "a", "b" leaves "b", and a final NULL leaves an
// empty text. The answer is 0 in all cases, so the run is never stopped from here.
int sqlValueStringCallback(void* context, int columns, char** cells, char**) {
  if (context == nullptr || columns <= 0 || cells == nullptr) return 0;
  std::string* text = static_cast<std::string*>(context);
  for (int c = 0; c < columns; ++c) {
    if (cells[c] != nullptr) {
      text->assign(cells[c]);
    } else {
      text->clear();
    }
  }
  return 0;
}

int sqlNmbDataCallback(void* context, int columns, char** cells, char** names) {
  if (context == nullptr || cells == nullptr || names == nullptr || columns <= 0 ||
      names[0] == nullptr || cells[0] == nullptr) {
    NMB_LOG_WARN("Invalid arguments to sqlNmbDataCallback");
    return 0;
  }
  nmbData row;
  bool taken = false;
  for (int c = 0; c < columns; ++c) {
    if (cells[c] == nullptr || names[c] == nullptr) continue;
    std::string* field = nullptr;
    const std::string name = names[c];
    if (name == "domain") {
      field = &row.domain;
    } else if (name == "subDomain") {
      field = &row.subDomain;
    } else if (name == "key") {
      field = &row.key;
    } else if (name == "value") {
      field = &row.value;
    }
    if (field == nullptr) continue;
    field->assign(cells[c]);
    taken = true;
  }
  if (taken) static_cast<std::vector<nmbData>*>(context)->push_back(std::move(row));
  return 0;
}

int createWhereClause(const std::string& domain, const std::string& subDomain,
                      const std::string& key, NmdStatement& statement) {
  if (domain.empty() && subDomain.empty() && key.empty()) {
    NMB_LOG_DEBUG("since all where clauses are empty, not required to create where clause");
    return 0;
  }
  const char* joiner = " WHERE ";
  auto condition = [&](const char* column, const std::string& text) {
    if (text.empty()) return;
    statement.sql += joiner;
    statement.sql += column;
    statement.sql += " = ?";
    statement.values.push_back(text);
    joiner = " AND ";
  };
  condition("domain", domain);
  condition("subDomain", subDomain);
  condition("key", key);
  return 0;
}
