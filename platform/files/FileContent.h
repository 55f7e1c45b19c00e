#pragma once
// Whole-file reads, atomic whole-file writes, and complete writes to a
// descriptor.
//
// Results are 0 on success, else the errno value of the call that failed.
// Stateless and thread-safe.

#include <cstddef>
#include <string>

namespace platform {

// `out` = every byte of the file (links followed). A folder fails with EISDIR.
// `out` is untouched on failure.
[[nodiscard]] int ReadWholeFile(const std::string& path, std::string& out);

// Writes exactly `length` bytes to `path` so that a reader sees the old
// content or the new one, never a part: the bytes go to a new file beside
// `path` (mode 0666 reduced by the umask), are flushed to the disk, and the
// new file then replaces whatever entry `path` names (a link itself, not its
// target). On failure the auxiliary file is removed and `path` is as before.
[[nodiscard]] int WriteFileAtomically(const std::string& path, const void* data, size_t length);

// Writes all `length` bytes to `fd`, retrying short and interrupted writes.
[[nodiscard]] int WriteAll(int fd, const void* data, size_t length);

}  // namespace platform
