#include "utils/logging/LogFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace vorb {

LogFileStream::~LogFileStream() { close(); }

bool LogFileStream::open(const std::string& path, bool truncate) {
  close();
  // O_NONBLOCK: a pipe planted at the path must not hold the open up until a
  // reader comes; it has no effect on a regular file.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
              (truncate ? O_TRUNC : O_APPEND);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void LogFileStream::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

bool LogFileStream::writeLine(const char* text, size_t length) {
  if (fd_ < 0) return false;
  char newline = '\n';
  iovec parts[2] = {{const_cast<char*>(text), length}, {&newline, 1}};
  return writeAll(parts, 2);
}

bool LogFileStream::write(const char* data, size_t length) {
  if (fd_ < 0) return false;
  while (length > 0) {
    ssize_t written = ::write(fd_, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

bool LogFileStream::writeAll(iovec* parts, int count) {
  iovec* next = parts;
  // A regular file takes the whole line at once; a short write (a full disk,
  // a signal) is finished piece by piece.
  while (count > 0) {
    ssize_t written = writev(fd_, next, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    size_t done = static_cast<size_t>(written);
    while (count > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  return true;
}

}  // namespace vorb
