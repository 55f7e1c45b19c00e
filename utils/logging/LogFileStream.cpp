#include "utils/logging/LogFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vorb {

LogFileStream::~LogFileStream() { close(); }

bool LogFileStream::open(const std::string& path, bool truncate) {
  close();
  // O_NONBLOCK: a pipe planted at the path must not hold the open up until a
  // reader comes; it has no effect on a regular file.
  int flags =
      O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
  platform::UniqueFd fd;
  do {
    fd.reset(::open(path.c_str(), flags, 0666));
  } while (!fd.valid() && errno == EINTR);
  if (!fd.valid()) return false;
  struct stat info;
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0)
    return false;
  // A line that some writer left cut short is ended before the next one. The
  // descriptor only writes: its file is read through a second one, when this
  // user may read it.
  lineOpen_ = false;
  if (info.st_size > 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    platform::UniqueFd reader(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
    char last = '\n';
    lineOpen_ =
        reader.valid() && pread(reader.get(), &last, 1, info.st_size - 1) == 1 && last != '\n';
  }
  fd_ = std::move(fd);
  return true;
}

void LogFileStream::close() { fd_.reset(); }

bool LogFileStream::writeLine(const char* text, size_t length) {
  if (!fd_.valid()) return false;
  char newline = '\n';
  char lineEnd = '\n';
  iovec parts[3] = {{&lineEnd, 1}, {const_cast<char*>(text), length}, {&newline, 1}};
  return lineOpen_ ? writeAll(parts, 3) : writeAll(parts + 1, 2);
}

bool LogFileStream::write(const char* data, size_t length) {
  if (!fd_.valid()) return false;
  char lineEnd = '\n';
  iovec parts[2] = {{&lineEnd, 1}, {const_cast<char*>(data), length}};
  // One part goes out as a plain write, which spares the system the vector.
  if (!lineOpen_) {
    while (length > 0) {
      ssize_t written = ::write(fd_.get(), data, length);
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (written == 0) return false;
      if (static_cast<size_t>(written) == length) return true;
      // Cut short: the rest goes out through the vector, which keeps track.
      lineOpen_ = true;
      parts[1] = {const_cast<char*>(data) + written, length - static_cast<size_t>(written)};
      return writeAll(parts + 1, 1);
    }
    return true;
  }
  return writeAll(parts, 2);
}

bool LogFileStream::writeAll(iovec* next, int count) {
  // A regular file takes the whole line at once; a short write (a full disk,
  // a signal) is finished piece by piece.
  while (count > 0) {
    ssize_t written = writev(fd_.get(), next, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    // Something went out: until the whole line is written the file ends inside it.
    lineOpen_ = true;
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
  lineOpen_ = false;
  return true;
}

}  // namespace vorb
