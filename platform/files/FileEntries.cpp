#include "platform/files/FileEntries.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

// O_DIRECTORY refuses anything but a folder and O_NOFOLLOW a link in the last place; links earlier
// in the path are still followed.
constexpr int kFolderItself = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::optional<struct stat> EntryStatus(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

std::optional<struct stat> TargetStatus(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

int CreateNewFile(const std::string& path, mode_t mode) {
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.valid()) return errno;
  // open reduces the mode by the umask: 0666 under umask 022 makes 0644. Setting it again on the
  // descriptor gives the full bits.
  return fchmod(fd.get(), mode) == 0 ? 0 : errno;
}

int SetFileMode(const std::string& path, mode_t mode) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid() && errno == EACCES)
    fd.reset(open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return errno;
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  if ((info.st_mode & 07777) == (mode & 07777)) return 0;
  return fchmod(fd.get(), mode) == 0 ? 0 : errno;
}

int SetDescriptorMode(int fd, mode_t mode) { return fchmod(fd, mode) == 0 ? 0 : errno; }

int MakeFolder(const std::string& path, mode_t mode) {
  return mkdir(path.c_str(), mode) == 0 ? 0 : errno;
}

int SetFolderOwner(const std::string& path, uid_t owner, gid_t group) {
  UniqueFd fd(open(path.c_str(), kFolderItself));
  if (!fd.valid()) return errno;
  return fchown(fd.get(), owner, group) == 0 ? 0 : errno;
}

int SetFolderMode(const std::string& path, mode_t mode) {
  UniqueFd fd(open(path.c_str(), kFolderItself));
  if (!fd.valid()) return errno;
  return fchmod(fd.get(), mode) == 0 ? 0 : errno;
}

int SetEntryMode(const std::string& path, mode_t mode) {
  return fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int SetEntryOwner(const std::string& path, uid_t owner, gid_t group) {
  return lchown(path.c_str(), owner, group) == 0 ? 0 : errno;
}

int RemoveFolder(const std::string& path) { return rmdir(path.c_str()) == 0 ? 0 : errno; }

int MakeLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0 ? 0 : errno;
}

int CheckAccess(const std::string& path, int access) {
  // AT_EACCESS checks with the effective IDs; without it the real ones would count, which differ
  // in a set-user-ID program.
  return faccessat(AT_FDCWD, path.c_str(), access, AT_EACCESS) == 0 ? 0 : errno;
}

std::optional<std::string> ResolvedPath(const std::string& path) {
  // Given null, realpath allocates the result itself, so it must go back through free.
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

int RenameEntry(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : errno; }

int RemoveEntry(const std::string& path) { return std::remove(path.c_str()) == 0 ? 0 : errno; }

int ReadFileStart(const std::string& path, std::size_t limit, std::string& out) {
  // Filled in place, unlike in ReadWholeFile: after a failed read `out` can hold the bytes that
  // came before it.
  out.clear();
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return errno;
  char chunk[65536];
  while (out.size() < limit) {
    // Asks for no more than is left, so `out` cannot pass the limit: with 100000, a first read of
    // 65536 leaves at most 34464 for the next. A limit of 0 opens the file and reads nothing.
    ssize_t got = read(fd.get(), chunk, std::min(sizeof chunk, limit - out.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      // A pipe that holds nothing more for now ends the read, as its end would.
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && !out.empty()) break;
      return errno;
    }
    if (got == 0) break;
    out.append(chunk, static_cast<size_t>(got));
  }
  return 0;
}

}  // namespace platform
