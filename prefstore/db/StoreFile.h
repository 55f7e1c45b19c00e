#pragma once
// The store file on disk: its creation with the store's mode, its identity,
// and its removal together with SQLite's companion files. Free functions
// without state; any thread.

#include <sys/types.h>

#include <optional>
#include <string>

namespace prefstore {

// The mode of a store file: owner read and write only.
constexpr unsigned kStoreFileMode = 0600;

// Creates an empty store file with kStoreFileMode, set on the new file's
// descriptor; a symbolic link at `path` is refused. True when a file was made
// or one appeared there meanwhile. Logs nothing.
bool CreateEmptyStoreFile(const std::string& path);

// Removes the store file (a link itself, not its target) and then its
// "-journal", "-wal" and "-shm" companions, as utilDeleteFileIfExitsAtPath
// does. True when none of them is left.
bool DeleteStoreFile(const std::string& path);

// Which file a path names: the device and inode of the entry itself (a link
// is not followed).
struct StoreFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const StoreFileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The identity of the entry at `path`, or nothing when there is none.
std::optional<StoreFileIdentity> StoreFileIdentityOf(const std::string& path);

enum class StoreFileRemoval {
  // The damaged file and its companions are gone (or nothing was there).
  kRemoved,
  // Another file stands at the path now (another connection replaced the
  // damaged one), or which file was opened is not known: nothing is removed.
  kReplaced,
  // The damaged file, or a companion, could not be removed.
  kFailed,
};

// Removes the damaged store file `damaged` that a connection opened at
// `path`, with its companions, when the path still names that file. A file
// that another process put in its place is never removed.
StoreFileRemoval RemoveDamagedStoreFile(const std::string& path,
                                        const std::optional<StoreFileIdentity>& damaged);

}  // namespace prefstore
