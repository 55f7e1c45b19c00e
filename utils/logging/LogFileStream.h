#pragma once
// vorb::LogFileStream: the open log file of a log target, one descriptor.
//
// The file is opened for writing without following a symbolic link at its
// path (a planted link makes the open fail), and every write goes to the
// file's end (O_APPEND), so several processes can share one file as long as
// they take turns. Only a regular file is used: anything else at the path (a
// pipe, a device) makes the open fail without waiting. Each line is handed to
// the system in one call, so nothing stays buffered in the process. A line
// whose write was cut short (a full disk) is ended with a line feed before the
// next line goes out, and so is a file found ending inside a line when it is
// opened, so no line is ever glued to a cut one. The descriptor is closed on
// exec and by the destructor.
//
// It is itself the wrapper of the log file's descriptor, so it calls the
// system directly rather than through platform/.
//
// Not thread-safe: the owning target serialises its use.

#include <cstddef>
#include <string>

#include "platform/posix/UniqueFd.h"

struct iovec;

namespace vorb {

class LogFileStream {
 public:
  LogFileStream() = default;
  ~LogFileStream();
  LogFileStream(const LogFileStream&) = delete;
  LogFileStream& operator=(const LogFileStream&) = delete;

  // Opens (creating it when absent, mode 0666 before the umask) the file at
  // path for appending, or, with truncate, empties it. Closes what was open
  // before. False when the file cannot be opened; the stream is then closed.
  bool open(const std::string& path, bool truncate = false);
  void close();
  bool isOpen() const { return fd_.valid(); }
  // The descriptor, -1 when closed (for fchmod and the like).
  int descriptor() const { return fd_.get(); }

  // Writes the text followed by "\n" in one call (after the "\n" that ends
  // a cut line). False when closed or when the system refuses the write.
  bool writeLine(const char* text, size_t length);
  // Writes the bytes (whole lines with their ends) in one call, after the
  // "\n" that ends a cut line; a short write is finished piece by piece.
  // False as writeLine.
  bool write(const char* data, size_t length);

 private:
  // Writes the parts to their end; the file ends inside a line meanwhile.
  bool writeAll(::iovec* parts, int count);

  platform::UniqueFd fd_;
  // The file ends inside a line: the next write ends it first.
  bool lineOpen_ = false;
};

}  // namespace vorb
