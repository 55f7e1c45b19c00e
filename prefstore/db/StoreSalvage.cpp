#include "prefstore/db/StoreSalvage.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/files/FileEntries.h"
#include "utils/native/FileOperations.h"

namespace prefstore {
namespace {

constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return nullptr;
  }
  return Statement(raw);
}

// Mode 0600 on the file itself; a link is never followed. A file that stays
// as it is stays usable by its owner alone all the same.
void RestrictMode(const std::string& path) {
  static_cast<void>(platform::SetFileMode(path, kStoreFileMode));
}

// A file name as an SQLite URI path: every byte but the unreserved ones and
// "/" percent-encoded.
std::string UriPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0x0F];
    }
  }
  return uri;
}

// The damaged copy, read as it lies: no journal is replayed, no lock taken,
// nothing written.
Database OpenCopy(const std::string& copyPath) {
  sqlite3* raw = nullptr;
  const std::string uri = "file:" + UriPath(copyPath) + "?immutable=1";
  int code = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  Database db(raw);
  if (code != SQLITE_OK) return nullptr;
  return db;
}

// A text column of the current row that holds no NUL; `allowEmpty` for the
// value.
bool TextColumn(sqlite3_stmt* row, int column, bool allowEmpty, std::string_view& text) {
  if (sqlite3_column_type(row, column) != SQLITE_TEXT) return false;
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  const int length = sqlite3_column_bytes(row, column);
  if (bytes == nullptr || length < 0 || (length == 0 && !allowEmpty)) return false;
  text = std::string_view(bytes, static_cast<size_t>(length));
  return text.find('\0') == std::string_view::npos;
}

// Reads the table of the copy in rowid order from `from` on and hands each
// row to `carry`. A row that cannot be read ends the run: true when the table
// was read to its end, false with `stoppedAt` the rowid to go on after.
template <typename Carry>
bool ReadFrom(sqlite3_stmt* scan, int64_t from, int64_t& stoppedAt, bool& anyRow, Carry carry) {
  sqlite3_reset(scan);
  sqlite3_bind_int64(scan, 1, from);
  stoppedAt = from;
  anyRow = false;
  for (;;) {
    int code = sqlite3_step(scan);
    if (code == SQLITE_DONE) return true;
    if (code != SQLITE_ROW) return false;
    anyRow = true;
    const int64_t rowid = sqlite3_column_int64(scan, 0);
    carry(scan);
    if (rowid == INT64_MAX) return true;
    stoppedAt = rowid + 1;
  }
}

// Whether a read from `from` gets past its first step (a row, or the end).
bool Readable(sqlite3_stmt* scan, int64_t from) {
  sqlite3_reset(scan);
  sqlite3_bind_int64(scan, 1, from);
  int code = sqlite3_step(scan);
  sqlite3_reset(scan);
  return code == SQLITE_ROW || code == SQLITE_DONE;
}

// The first rowid after `failed` from which a read starts again: rowids one
// by one for a while (a page holds a few dozen records), then doubling
// distances, the last gap narrowed down again; INT64_MAX when none.
int64_t NextReadableStart(sqlite3_stmt* scan, int64_t failed) {
  constexpr int kSingleSteps = 256;
  int64_t probe = failed;
  for (int i = 0; i < kSingleSteps; ++i) {
    if (probe == INT64_MAX) return INT64_MAX;
    ++probe;
    if (Readable(scan, probe)) return probe;
  }
  int64_t bad = probe;
  for (int64_t distance = 2;; distance *= 2) {
    if (bad > INT64_MAX - distance) return INT64_MAX;
    const int64_t next = bad + distance;
    if (Readable(scan, next)) {
      int64_t good = next;
      while (good - bad > 1) {
        const int64_t middle = bad + (good - bad) / 2;
        if (Readable(scan, middle)) {
          good = middle;
        } else {
          bad = middle;
        }
      }
      return good;
    }
    bad = next;
    if (distance > INT64_MAX / 2) return INT64_MAX;
  }
}

}  // namespace

std::string DamagedCopyPath(const std::string& path) { return path + ".damaged"; }

StoreFileRemoval SetAsideDamagedStoreFile(const std::string& path,
                                          const std::optional<StoreFileIdentity>& damaged,
                                          bool& setAside) {
  setAside = false;
  std::optional<StoreFileIdentity> present = StoreFileIdentityOf(path);
  if (!present)
    return DeleteStoreFile(path) ? StoreFileRemoval::kRemoved : StoreFileRemoval::kFailed;
  if (!(damaged && *present == *damaged)) return StoreFileRemoval::kReplaced;
  const std::string copy = DamagedCopyPath(path);
  // The older copy's companions go first: none may pair with the new copy.
  for (const char* suffix : kCompanions) utilDeleteFileIfExitsAtPath(copy + suffix);
  if (platform::RenameEntry(path, copy) != 0) return RemoveDamagedStoreFile(path, damaged);
  setAside = true;
  RestrictMode(copy);
  bool all = true;
  for (const char* suffix : kCompanions) {
    const std::string companion = path + suffix;
    int error = platform::RenameEntry(companion, copy + suffix);
    if (error == 0) {
      RestrictMode(copy + suffix);
    } else if (error != ENOENT) {
      all = utilDeleteFileIfExitsAtPath(companion) && all;
    }
  }
  return all ? StoreFileRemoval::kRemoved : StoreFileRemoval::kFailed;
}

int CarryReadableRecords(const std::string& copyPath, sqlite3* into) {
  Database copy = OpenCopy(copyPath);
  if (!copy || into == nullptr) return 0;
  // NOT INDEXED: the table itself is read, never its (possibly damaged) index.
  Statement scan = Prepare(copy.get(),
                           "SELECT rowid, domain, subDomain, key, value FROM nmb_data NOT INDEXED "
                           "WHERE rowid >= ?1 ORDER BY rowid");
  if (!scan) return 0;
  Statement insert = Prepare(
      into, "INSERT OR IGNORE INTO nmb_data (domain, subDomain, key, value) VALUES (?, ?, ?, ?)");
  if (!insert || sqlite3_exec(into, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return -1;
  int carried = 0;
  bool failed = false;
  auto carry = [&](sqlite3_stmt* row) {
    std::string_view fields[4];
    for (int i = 0; i < 4; ++i)
      if (!TextColumn(row, i + 1, i == 3, fields[i])) return;
    sqlite3_reset(insert.get());
    for (int i = 0; i < 4; ++i)
      sqlite3_bind_text(insert.get(), i + 1, fields[i].data(), static_cast<int>(fields[i].size()),
                        SQLITE_TRANSIENT);
    const int code = sqlite3_step(insert.get());
    if (code != SQLITE_DONE) failed = true;
    if (code == SQLITE_DONE && sqlite3_changes(into) > 0) ++carried;
  };
  int64_t from = INT64_MIN;
  for (;;) {
    int64_t stoppedAt = from;
    bool anyRow = false;
    if (ReadFrom(scan.get(), from, stoppedAt, anyRow, carry) || failed) break;
    from = NextReadableStart(scan.get(), stoppedAt);
    if (from == INT64_MAX && !Readable(scan.get(), from)) break;
  }
  scan.reset();
  insert.reset();
  if (failed || sqlite3_exec(into, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(into, "ROLLBACK", nullptr, nullptr, nullptr);
    return -1;
  }
  return carried;
}

}  // namespace prefstore
