#pragma once
// The statement runners of the database layer, their two row handlers and
// the where-clause builder.
//
// A runner prepares the statement, binds its texts, steps through its rows
// and hands each row to its handler as arrays of cells and column names (a
// NULL cell is a null pointer). A run that meets SQLITE_BUSY (after the
// connection's own busy time-out) is followed by a pause and run again, up to
// NmdBusyTries() runs, as long as it handed out no row. Failures are logged
// with the statement's SQL, which never holds a caller's text.
//
// A runner given a cache takes the statement from it (the cache belongs to
// the same connection), else it prepares the statement for the one run. A
// connection and its cache are used by one thread at a time.

#include <string>
#include <vector>

#include "prefstore/db/NmdStatement.h"
#include "prefstore/db/NmdStatementCache.h"
#include "prefstore/db/NmdStatus.h"
#include "prefstore/db/nmbData.h"

struct sqlite3;

// Runs `statement`; the cells go to `text` through sqlValueStringCallback
// (`text` may be null). A null connection gives NMD_INVALID_ARGUMENTS.
NmdStatus executeGeneralSQLQuery(sqlite3* db, const NmdStatement& statement, std::string* text,
                                 NmdStatementCache* cache = nullptr);

// Runs `statement`; its rows are appended to `rows` by the rule of
// sqlNmbDataCallback. A null connection or an empty statement gives
// NMD_INVALID_ARGUMENTS.
NmdStatus executeNmbDataSQLQuery(sqlite3* db, const NmdStatement& statement,
                                 std::vector<nmbData>* rows, NmdStatementCache* cache = nullptr);

// One row of a listing as the statement holds it: the cell of each of the
// four columns, null when the column was not selected or its cell is NULL.
// The texts live until the sink returns.
struct nmbDataCells {
  const char* domain = nullptr;
  const char* subDomain = nullptr;
  const char* key = nullptr;
  const char* value = nullptr;
};
using NmbDataSink = void (*)(void* context, const nmbDataCells& row);

// Runs `statement` and hands each row that sqlNmbDataCallback would take to
// `sink`, straight from the statement: the columns are matched to the four
// names once per run. A run that is tried again after SQLITE_BUSY has handed
// out no row. Results as executeNmbDataSQLQuery.
NmdStatus executeNmbDataSQLRows(sqlite3* db, const NmdStatement& statement, NmbDataSink sink,
                                void* context, NmdStatementCache* cache = nullptr);

// Row handler of executeGeneralSQLQuery: the context text (a std::string*)
// is replaced by each cell in turn, a NULL cell by an empty text, so after a
// query it holds the last cell of the last row. Returns 0.
int sqlValueStringCallback(void* context, int columns, char** cells, char** names);

// The row rule of the listings, for a row given as arrays: appends an nmbData made of the
// cells of the columns named "domain", "subDomain", "key" and "value"
// (exactly) to the context vector (a std::vector<nmbData>*), when at least
// one such cell is not NULL. Returns 0.
int sqlNmbDataCallback(void* context, int columns, char** cells, char** names);

// Appends " WHERE" and one equality per non-empty text (domain, subDomain,
// key, in that order, joined by AND) to the statement, the texts as bound
// values; with all three empty the statement stays as it is. Returns 0.
int createWhereClause(const std::string& domain, const std::string& subDomain,
                      const std::string& key, NmdStatement& statement);
