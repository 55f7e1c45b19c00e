#include "platform/files/FileTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/FileContent.h"
#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

int RemoveAt(int parent, const char* name) {
  struct stat info;
  if (fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return unlinkat(parent, name, 0) == 0 ? 0 : errno;

  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    int error = errno;
    close(fd);
    return error;
  }
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(folder)) {
    std::string entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.push_back(entryName);
  }
  int first = 0;
  for (const std::string& entryName : names) {
    int error = RemoveAt(dirfd(folder), entryName.c_str());
    if (first == 0) first = error;
  }
  closedir(folder);
  if (first != 0) return first;
  return unlinkat(parent, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

int CopyContent(int in, int out) {
  char block[65536];
  for (;;) {
    ssize_t got = read(in, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    int error = WriteAll(out, block, static_cast<size_t>(got));
    if (error != 0) return error;
  }
}

int CopyLink(const std::string& from, const std::string& to, const struct stat& info) {
  std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
  ssize_t length = readlink(from.c_str(), target.data(), target.size());
  if (length < 0) return errno;
  if (static_cast<size_t>(length) >= target.size()) return ENAMETOOLONG;
  target[static_cast<size_t>(length)] = '\0';
  return symlink(target.data(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int RemoveTree(const std::string& path) {
  // A trailing "/" would make the kernel resolve a link in the last place.
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return RemoveAt(AT_FDCWD, path.c_str());
  return RemoveAt(AT_FDCWD, path.substr(0, end + 1).c_str());
}

int CopyFileItem(const std::string& from, const std::string& to) {
  struct stat info;
  if (lstat(from.c_str(), &info) != 0) return errno;
  if (S_ISLNK(info.st_mode)) return CopyLink(from, to, info);
  if (!S_ISREG(info.st_mode)) return EINVAL;

  UniqueFd in(open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!in.valid()) return errno;
  if (fstat(in.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  UniqueFd out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return errno;
  int error = CopyContent(in.get(), out.get());
  if (error == 0 && fchmod(out.get(), info.st_mode & 07777) != 0) error = errno;
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (error == 0 && futimens(out.get(), times) != 0) error = errno;
  if (close(out.release()) != 0 && error == 0) error = errno;
  if (error != 0) unlink(to.c_str());
  return error;
}

}  // namespace platform
