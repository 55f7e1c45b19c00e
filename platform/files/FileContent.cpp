#include "platform/files/FileContent.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/paths/PathRules.h"
#include "platform/posix/UniqueFd.h"
#include "platform/uuid/UUID.h"

namespace platform {

int ReadWholeFile(const std::string& path, std::string& out) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  // Collected apart from `out`, so that a read error halfway leaves the caller's string as it was.
  std::string content;
  char block[65536];
  for (;;) {
    ssize_t got = read(fd.get(), block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    content.append(block, static_cast<size_t>(got));
  }
  out.swap(content);
  return 0;
}

int WriteAll(int fd, const void* data, size_t length) {
  const char* next = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t written = write(fd, next, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    next += written;
    length -= static_cast<size_t>(written);
  }
  return 0;
}

int WriteFileAtomically(const std::string& path, const void* data, size_t length) {
  if (path.empty()) return ENOENT;
  // The same folder keeps the rename within one file system, which rename needs.
  std::string auxiliary = PosixDirName(path) + "/." + PosixBaseName(path) + "." + NewUUIDText();
  UniqueFd fd(open(auxiliary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) return errno;
  int error = WriteAll(fd.get(), data, length);
  if (error == 0 && fsync(fd.get()) != 0) error = errno;
  // release() gives up the descriptor first, so that it is not closed twice. An earlier error
  // outranks the one from close.
  if (close(fd.release()) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(auxiliary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) unlink(auxiliary.c_str());
  return error;
}

}  // namespace platform
