#pragma once
// What is saved of a damaged store file before it is replaced: the file itself,
// set aside as one damaged copy, and every record that can still be read from
// it, carried into the new file.
//
// The copy lies beside the store file, named "<store file>.damaged" (with its
// "-journal", "-wal" and "-shm" companions beside it under the same name), has
// mode 0600, replaces an older copy, and is only ever read, never opened as a
// store. Reading it does not trust its index: the table is scanned in rowid
// order, and a page that cannot be read is stepped past by rowid, so a damaged
// index page loses nothing and a damaged record page only its own records.
//
// Free functions without state; any thread. Nothing here logs a key or value.

#include <optional>
#include <string>

#include "prefstore/db/StoreFile.h"

struct sqlite3;

namespace prefstore {

// "<path>.damaged".
std::string DamagedCopyPath(const std::string& path);

// Moves the damaged store file `damaged` that a connection opened at `path`,
// with its companions, to the damaged copy, when the path still names that
// file. kRemoved: the path is free and the copy holds the file (or, when it
// could not be moved, the file was deleted as RemoveDamagedStoreFile does and
// `setAside` is false). kReplaced and kFailed as for RemoveDamagedStoreFile.
StoreFileRemoval SetAsideDamagedStoreFile(const std::string& path,
                                          const std::optional<StoreFileIdentity>& damaged,
                                          bool& setAside);

// Copies every readable, well-formed record of the damaged copy at `copyPath`
// into the nmb_data table of the open store `into`, in one transaction: its
// domain, sub-domain and key non-empty texts, its value a text, none holding a
// NUL; the first record of a key wins. The number carried, or -1 when the
// transaction failed (nothing is carried then).
int CarryReadableRecords(const std::string& copyPath, sqlite3* into);

}  // namespace prefstore
