#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/system/Executable.h"
#include "tests/support/TestEnv.h"

namespace {

TEST(Executable, PathIsTheRunningProgram) {
  std::string path = platform::ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  EXPECT_EQ(access(path.c_str(), X_OK), 0);
}

TEST(Executable, BundleIsTheFolderOrTheAppFolderAroundContentsMacOS) {
  struct Case {
    const char* executable;
    const char* bundle;
  } cases[] = {
      {"/opt/tool/bin/tool", "/opt/tool/bin"},
      {"/Applications/Mivra.app/Contents/MacOS/Mivra", "/Applications/Mivra.app"},
      {"/x/Mivra.app/MacOS/Mivra", "/x/Mivra.app/MacOS"},
      {"/x/Mivra/Contents/MacOS/Mivra", "/x/Mivra/Contents/MacOS"},
      {"/tool", "/"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::BundlePathOfExecutable(c.executable), c.bundle) << c.executable;
}

// Fills only the identity bytes and the machine field of a zeroed 64-byte header. The machine is
// the second 16-bit field after the identity, at bytes 18 and 19: EM_X86_64 (62) in little-endian
// order gives 62, 0, while EM_PPC64 (21) in big-endian order gives 0, 21.
std::string ElfHeader(unsigned char elfClass, unsigned char data, uint16_t machine) {
  std::string header(64, '\0');
  header.replace(0, 4, ELFMAG);
  header[EI_CLASS] = static_cast<char>(elfClass);
  header[EI_DATA] = static_cast<char>(data);
  char low = static_cast<char>(machine & 0xFF), high = static_cast<char>(machine >> 8);
  header[EI_NIDENT + 2] = data == ELFDATA2MSB ? high : low;
  header[EI_NIDENT + 3] = data == ELFDATA2MSB ? low : high;
  return header;
}

TEST(Executable, ElfIdentityReadsClassAndMachineInTheFilesByteOrder) {
  std::string dir = vorbtest::MakeTempDir("elf");
  struct Case {
    std::string content;
    bool readable, is64Bit;
    uint16_t machine;
  } cases[] = {
      {ElfHeader(ELFCLASS64, ELFDATA2LSB, EM_X86_64), true, true, EM_X86_64},
      {ElfHeader(ELFCLASS64, ELFDATA2MSB, EM_PPC64), true, true, EM_PPC64},
      {ElfHeader(ELFCLASS32, ELFDATA2LSB, EM_386), true, false, EM_386},
      {ElfHeader(ELFCLASS64, ELFDATA2LSB, EM_X86_64).substr(0, 18), false, false, 0},  // too short
      {std::string(64, 'M'), false, false, 0},                                         // no magic
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = dir + "/f" + std::to_string(n++);
    vorbtest::WriteFile(path, c.content);
    platform::ElfIdentity identity;
    EXPECT_EQ(platform::ReadElfIdentity(path, identity), c.readable) << path;
    if (!c.readable) continue;
    EXPECT_EQ(identity.is64Bit, c.is64Bit) << path;
    EXPECT_EQ(identity.machine, c.machine) << path;
  }
  platform::ElfIdentity identity;
  EXPECT_FALSE(platform::ReadElfIdentity(dir + "/missing", identity));
}

}  // namespace
