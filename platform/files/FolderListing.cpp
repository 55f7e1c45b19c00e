#include "platform/files/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/UniqueDir.h"
#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

// Reads the stream to its end; takes over `fd` (closed on every path).
int ReadNames(UniqueFd fd, NameOrder order, std::vector<std::string>& names) {
  names.clear();
  UniqueDir dir(fdopendir(fd.get()));
  if (!dir.valid()) return errno;
  fd.release();
  rewinddir(dir.get());
  for (;;) {
    errno = 0;
    dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return errno;
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    names.emplace_back(name);
  }
  if (order == NameOrder::kByteOrder) std::sort(names.begin(), names.end());
  return 0;
}

}  // namespace

int ListFolderNames(const std::string& path, NameOrder order, std::vector<std::string>& names) {
  names.clear();
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  return ReadNames(std::move(fd), order, names);
}

int ListFolderNamesAt(int folderFd, NameOrder order, std::vector<std::string>& names) {
  names.clear();
  // The stream takes over a descriptor of its own; the caller's stays open.
  UniqueFd own(fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
  if (!own.valid()) return errno;
  return ReadNames(std::move(own), order, names);
}

}  // namespace platform
