#pragma once
// The running program: its executable file, the "bundle" folder it belongs
// to, and the architecture its ELF header names.
//
// A program has no bundle on this platform; its bundle path is the folder
// that holds the executable, except for an executable laid out as
// "<Name>.app/Contents/MacOS/<program>", whose bundle is "<Name>.app".
// Stateless and thread-safe.

#include <cstdint>
#include <string>

namespace platform {

// The executable's absolute path (/proc/self/exe); "" when it cannot be read.
std::string ExecutablePath();

// The bundle path of an executable path by the rule above; "" for "".
std::string BundlePathOfExecutable(const std::string& executable);

struct ElfIdentity {
  bool is64Bit = false;  // ELFCLASS64
  uint16_t machine = 0;  // e_machine, in the file's byte order
};

// Reads the identification and machine fields of an ELF file. False when the
// file cannot be read, is shorter than an ELF header or lacks the ELF magic.
bool ReadElfIdentity(const std::string& path, ElfIdentity& identity);

}  // namespace platform
