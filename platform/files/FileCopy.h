#pragma once
// Copying one file: the one place that copies file content.
//
// Its callers differ in what they need, so the options say it: whether an
// existing target is refused or emptied, the size of the blocks read, the
// mode a new target is made with, whether the source's permission bits and
// times go onto the copy, whether a link is copied as a link, and whether a
// failed copy is removed. Neither end is ever followed when it is a link; the
// source must be a regular file (or a link copied as one). Results are 0,
// else the errno value of the call that failed. Stateless and thread-safe.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

struct CopyOptions {
  // false: an existing target fails with EEXIST; true: it is emptied and
  // written, keeping its mode.
  bool emptyExistingTarget = false;
  std::size_t blockSize = 65536;
  // The mode a new target is made with (the umask applies).
  mode_t newTargetMode = 0600;
  // The source's permission bits, access and modification times onto the copy.
  bool keepModeAndTimes = false;
  // A source that is a link is made again as a link; otherwise it fails (ELOOP).
  bool copyLinkAsLink = false;
  // A target that a failed copy made or wrote is removed.
  bool removeFailedCopy = false;
};

[[nodiscard]] int CopyFile(const std::string& from, const std::string& to,
                           const CopyOptions& options);

}  // namespace platform
