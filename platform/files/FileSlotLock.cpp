#include "platform/files/FileSlotLock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace platform {

int FileSlotLock::Acquire(const std::string& path, std::uint64_t slot, bool wait) {
  Release();
  if (slot >= kSlotLimit) return EINVAL;
  // O_NONBLOCK keeps a FIFO at the path from holding the open.
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!fd.valid()) return errno;
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(slot);
  range.l_len = 1;
  while (fcntl(fd.get(), wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0) {
    if (errno != EINTR) return errno == EACCES ? EAGAIN : errno;
  }
  fd_ = std::move(fd);
  return 0;
}

// Closing the one descriptor of the description frees its lock.
void FileSlotLock::Release() { fd_.reset(); }

}  // namespace platform
