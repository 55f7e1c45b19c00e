#include "platform/files/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/FileContent.h"
#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

// Reads up to `length` bytes, retrying short and interrupted reads until the
// end of the file: the count read, or -1 with errno.
ssize_t ReadBlock(int fd, char* data, size_t length) {
  size_t total = 0;
  while (total < length) {
    ssize_t got = read(fd, data + total, length - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

int CopyContent(int in, int out, size_t blockSize) {
  // With a size of 0 the loop below would never see a short block and never end, so one byte is
  // the least.
  std::vector<char> block(blockSize > 0 ? blockSize : 1);
  for (;;) {
    ssize_t got = ReadBlock(in, block.data(), block.size());
    if (got < 0) return errno;
    if (int error = WriteAll(out, block.data(), static_cast<size_t>(got))) return error;
    // ReadBlock falls short only at the end of the file, so a short block is the last. With blocks
    // of 65536, a file of 70000 bytes gives 65536 and 4464; one of exactly 65536 gives a second
    // block of 0 bytes.
    if (static_cast<size_t>(got) < block.size()) return 0;
  }
}

int CopyLink(const std::string& from, const std::string& to, const struct stat& info) {
  // One byte more than lstat reported, so that a link that has grown since fills the buffer and is
  // refused, not cut short: for st_size 11 the buffer has 12 bytes, a length of 11 fits and 12
  // gives ENAMETOOLONG. The spare byte also holds the terminator, which readlink does not write.
  std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
  ssize_t length = readlink(from.c_str(), target.data(), target.size());
  if (length < 0) return errno;
  if (static_cast<size_t>(length) >= target.size()) return ENAMETOOLONG;
  target[static_cast<size_t>(length)] = '\0';
  return symlink(target.data(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int CopyFile(const std::string& from, const std::string& to, const CopyOptions& options) {
  struct stat info;
  if (lstat(from.c_str(), &info) != 0) return errno;
  if (S_ISLNK(info.st_mode)) return options.copyLinkAsLink ? CopyLink(from, to, info) : ELOOP;
  if (!S_ISREG(info.st_mode)) return EINVAL;

  // Non-blocking, so that a pipe swapped in for the file cannot hold the copy up.
  UniqueFd in(open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!in.valid()) return errno;
  if (fstat(in.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC |
              (options.emptyExistingTarget ? O_TRUNC : O_EXCL);
  UniqueFd out(open(to.c_str(), flags, options.newTargetMode));
  if (!out.valid()) return errno;
  int error = CopyContent(in.get(), out.get(), options.blockSize);
  if (options.keepModeAndTimes) {
    if (error == 0 && fchmod(out.get(), info.st_mode & 07777) != 0) error = errno;
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (error == 0 && futimens(out.get(), times) != 0) error = errno;
  }
  // A write-back error can show only when the target is closed.
  if (close(out.release()) != 0 && error == 0) error = errno;
  if (error != 0 && options.removeFailedCopy) unlink(to.c_str());
  return error;
}

}  // namespace platform
