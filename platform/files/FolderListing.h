#pragma once
// The names in one folder: the one place that reads folder streams.
//
// Names come without "." and "..", in the order the caller asks for. Results
// are 0, else the errno value of the call that failed (a missing or
// unreadable folder, a name that is no folder); what such a folder means is
// the caller's to say. Stateless and thread-safe; entries added or removed
// during a listing may or may not be seen.

#include <string>
#include <vector>

namespace platform {

enum class NameOrder {
  kAsStored,   // the order the file system gives
  kByteOrder,  // sorted by their bytes
};

// The names in the folder at `path`, opened as named (a link to a folder is
// followed); `names` is replaced.
[[nodiscard]] int ListFolderNames(const std::string& path, NameOrder order,
                                  std::vector<std::string>& names);

// The names in the folder open on `folderFd`, which stays open and the
// caller's; its offset is left at the end.
[[nodiscard]] int ListFolderNamesAt(int folderFd, NameOrder order, std::vector<std::string>& names);

}  // namespace platform
