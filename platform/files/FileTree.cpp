#include "platform/files/FileTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/FileCopy.h"
#include "platform/files/FolderListing.h"
#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

int RemoveAt(int parent, const char* name) {
  struct stat info;
  if (fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return unlinkat(parent, name, 0) == 0 ? 0 : errno;

  UniqueFd folder(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) return errno;
  std::vector<std::string> names;
  if (int error = ListFolderNamesAt(folder.get(), NameOrder::kAsStored, names)) return error;
  int first = 0;
  for (const std::string& entryName : names) {
    int error = RemoveAt(folder.get(), entryName.c_str());
    if (first == 0) first = error;
  }
  folder.reset();
  if (first != 0) return first;
  return unlinkat(parent, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

int RemoveTree(const std::string& path) {
  // A trailing "/" would make the kernel resolve a link in the last place.
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return RemoveAt(AT_FDCWD, path.c_str());
  return RemoveAt(AT_FDCWD, path.substr(0, end + 1).c_str());
}

int CopyFileItem(const std::string& from, const std::string& to) {
  CopyOptions options;
  options.keepModeAndTimes = true;
  options.copyLinkAsLink = true;
  options.removeFailedCopy = true;
  return CopyFile(from, to, options);
}

}  // namespace platform
