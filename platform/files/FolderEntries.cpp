#include "platform/files/FolderEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/FolderListing.h"
#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool IsDotOrDotDot(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Lists the folder open on `fd` into out, each entry prefixed.
void ListFolder(const UniqueFd& fd, const std::string& prefix, int depthLeft,
                std::vector<std::string>& out) {
  std::vector<std::string> names;
  if (ListFolderNamesAt(fd.get(), NameOrder::kAsStored, names) != 0) return;
  for (const std::string& name : names) {
    std::string relative = prefix.empty() ? name : prefix + "/" + name;
    out.push_back(relative);
    struct stat info;
    if (depthLeft <= 0 || fstatat(fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(info.st_mode))
      continue;
    UniqueFd child(openat(fd.get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
    if (child.valid()) ListFolder(child, relative, depthLeft - 1, out);
  }
}

}  // namespace

std::vector<std::string> ListEntriesBelow(const std::string& folder, int maxDepth) {
  std::vector<std::string> entries;
  UniqueFd fd(open(folder.c_str(), kFolderFlags));
  if (fd.valid()) ListFolder(fd, "", maxDepth, entries);
  return entries;
}

int RemoveEntryBelow(const std::string& folder, const std::string& relative) {
  UniqueFd dir(open(folder.c_str(), kFolderFlags));
  if (!dir.valid()) return errno;
  size_t start = 0;
  // Opens each part but the last: "a//b/c" opens a, skips the empty part, opens b within a, and
  // leaves c as the name to remove.
  for (size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
    std::string part = relative.substr(start, slash - start);
    if (part.empty() || part == ".") continue;
    // Going up could lead out of `folder`, so it is refused and not resolved.
    if (part == "..") return EINVAL;
    UniqueFd next(openat(dir.get(), part.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!next.valid()) return errno;
    dir = std::move(next);
  }
  std::string name = relative.substr(start);
  // A path that ends in a slash leaves an empty name and is refused as well.
  if (name.empty() || IsDotOrDotDot(name.c_str())) return EINVAL;
  if (unlinkat(dir.get(), name.c_str(), 0) == 0) return 0;
  // Linux answers EISDIR when a plain unlinkat meets a folder; only then is it removed as one,
  // which works if it is empty.
  if (errno != EISDIR) return errno;
  return unlinkat(dir.get(), name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace platform
