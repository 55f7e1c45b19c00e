#pragma once
// Helpers of the native-layer tests: reading back what the native functions
// wrote to the host-style log, and small file-system probes.

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/FileProbes.h"

namespace nativetest {

using vorbtest::IsFolder;
using vorbtest::IsLink;
using vorbtest::ModeOf;

struct LogLine {
  std::string level;      // "INFO", "FATAL", ...
  std::string component;  // the tag
  std::string message;
};

// Opens every gate of the host-style log (level 6) and remembers how far its
// file <HOME>/Library/Logs/Skyloft/SLF/Mivra.log reaches now; Lines() parses
// what was written after that.
class LogCapture {
 public:
  LogCapture();
  std::vector<LogLine> Lines() const;
  // The lines with the component "Native-Utils", as "LEVEL message".
  std::vector<std::string> NativeLines() const;

 private:
  size_t start_ = 0;
};

// Owner and group of the entry itself; -1 when missing.
long OwnerOf(const std::string& path);
long GroupOf(const std::string& path);
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> EntriesOf(const std::string& folder);
void MakeFolder(const std::string& path, mode_t mode = 0755);
void MakeLink(const std::string& target, const std::string& link);

// Lets a child dropped to "nobody" reach the test's folders: the test root
// becomes searchable by everyone.
void OpenTestRootToOthers();

// uid and gid of "nobody", or -1 when there is no such user.
long NobodyUid();
long NobodyGid();

}  // namespace nativetest
