#include "platform/files/FileTree.h"

#include <fcntl.h>
#include <fts.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files/FileCopy.h"
#include "platform/files/FolderListing.h"
#include "platform/posix/UniqueFd.h"
#include "platform/uuid/UUID.h"

namespace platform {
namespace {

// Removes `name` within the open folder `parent`. A folder is emptied first by recursion, since
// AT_REMOVEDIR takes only an empty one.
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
    // Keeps the first error while the loop goes on: results of 0, EACCES and EBUSY return EACCES.
    if (first == 0) first = error;
  }
  folder.reset();
  if (first != 0) return first;
  return unlinkat(parent, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

int CopyEntry(const std::string& from, const std::string& to) {
  struct stat info;
  if (lstat(from.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return CopyFileItem(from, to);
  std::vector<std::string> names;
  if (int error = ListFolderNames(from, NameOrder::kAsStored, names)) return error;
  // 0700 lets entries be made inside even when the source folder is read-only, such as 0555; the
  // real mode follows once the folder is filled. An existing target fails here, before the
  // clean-up below could remove it.
  if (mkdir(to.c_str(), 0700) != 0) return errno;
  int error = 0;
  for (const std::string& name : names) {
    error = CopyEntry(from + "/" + name, to + "/" + name);
    if (error != 0) break;
  }
  if (error == 0 && fchmodat(AT_FDCWD, to.c_str(), info.st_mode & 07777, 0) != 0) error = errno;
  // The times go on last, because each entry made inside renews the folder's modification time.
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (error == 0 && utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) error = errno;
  if (error != 0) (void)RemoveTree(to);
  return error;
}

// Whether the folder that is to hold `to` lies inside the folder `from` (or
// is it).
bool InsideItself(const std::string& from, const std::string& to) {
  size_t slash = to.find_last_of('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
  char source[PATH_MAX];
  char target[PATH_MAX];
  if (realpath(from.c_str(), source) == nullptr || realpath(parent.c_str(), target) == nullptr)
    return false;
  std::string outer = std::string(source) == "/" ? "/" : std::string(source) + "/";
  return (std::string(target) + "/").compare(0, outer.size(), outer) == 0;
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

int CopyTree(const std::string& from, const std::string& to) {
  struct stat info;
  if (lstat(from.c_str(), &info) != 0) return errno;
  // lstat keeps a link to a folder out of this check, since only the link is copied.
  if (S_ISDIR(info.st_mode) && InsideItself(from, to)) return EINVAL;
  return CopyEntry(from, to);
}

int ReplaceWithCopy(const std::string& from, const std::string& to) {
  size_t end = to.find_last_not_of('/');
  if (end == std::string::npos) return EINVAL;
  // Without the cut, "/a/b/" would put the copy inside the folder it is to replace, not beside it.
  std::string target = to.substr(0, end + 1);
  struct stat info;
  if (lstat(target.c_str(), &info) != 0) return errno;
  std::string beside = target + ".copy-" + NewUUIDText();
  if (int error = CopyTree(from, beside)) return error;
  // The exchange needs both names to exist. Afterwards `beside` names what stood at the target; if
  // it fails, `beside` still names the copy. Either way RemoveTree takes away what is left there.
  if (renameat2(AT_FDCWD, beside.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    int error = errno;
    (void)RemoveTree(beside);
    return error;
  }
  (void)RemoveTree(beside);
  return 0;
}

int MakeFolderPath(const std::string& path, mode_t mode) {
  if (path.empty()) return ENOENT;
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  size_t end = path.find_last_not_of('/');
  // Trailing slashes are skipped: in "/a/b//" end is 3 and slash is 2, so the parent is "/a". With
  // no slash, or one at 0, the parent is the working folder or the root and is not made.
  size_t slash = end == std::string::npos ? std::string::npos : path.find_last_of('/', end);
  if (slash != std::string::npos && slash != 0) {
    if (int error = MakeFolderPath(path.substr(0, slash), mode)) return error;
  }
  if (mkdir(path.c_str(), mode) == 0) return 0;
  // Another thread or process may have made the folder since the stat above, so EEXIST still
  // counts as success when a folder is there.
  if (errno != EEXIST) return errno;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

int SetTreeOwner(const std::string& path, uid_t owner, gid_t group,
                 const std::function<void(const std::string& entry, int error)>& failed) {
  char* roots[] = {const_cast<char*>(path.c_str()), nullptr};
  FTS* walk =
      fts_open(roots, FTS_NOCHDIR | FTS_NOSTAT | FTS_PHYSICAL | FTS_XDEV | FTS_WHITEOUT, nullptr);
  if (walk == nullptr) return errno;
  while (FTSENT* entry = fts_read(walk)) {
    if (lchown(entry->fts_path, owner, group) != 0) failed(entry->fts_path, errno);
  }
  fts_close(walk);
  return 0;
}

}  // namespace platform
