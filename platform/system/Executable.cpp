#include "platform/system/Executable.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/paths/PathRules.h"
#include "platform/posix/UniqueFd.h"

namespace platform {

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return "";
    if (static_cast<size_t>(length) < buffer.size())
      return std::string(buffer.data(), static_cast<size_t>(length));
    if (buffer.size() >= (1u << 16)) return "";
    buffer.resize(buffer.size() * 2);
  }
}

std::string BundlePathOfExecutable(const std::string& executable) {
  if (executable.empty()) return "";
  std::string folder = DeletingLastPathComponent(executable);
  std::string contents = DeletingLastPathComponent(folder);
  std::string bundle = DeletingLastPathComponent(contents);
  if (LastPathComponent(folder) == "MacOS" && LastPathComponent(contents) == "Contents" &&
      PathExtension(bundle) == "app")
    return bundle;
  return folder;
}

bool ReadElfIdentity(const std::string& path, ElfIdentity& identity) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  unsigned char header[EI_NIDENT + 4];
  size_t got = 0;
  while (got < sizeof header) {
    ssize_t n = read(fd.get(), header + got, sizeof header - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  if (std::memcmp(header, ELFMAG, SELFMAG) != 0) return false;
  // e_type (2 bytes) follows e_ident, then e_machine (2 bytes).
  const unsigned char* machine = header + EI_NIDENT + 2;
  identity.is64Bit = header[EI_CLASS] == ELFCLASS64;
  identity.machine = header[EI_DATA] == ELFDATA2MSB
                         ? static_cast<uint16_t>((machine[0] << 8) | machine[1])
                         : static_cast<uint16_t>((machine[1] << 8) | machine[0]);
  return true;
}

}  // namespace platform
