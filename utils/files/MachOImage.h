#pragma once
// The 32-bit Mach-O image format, as far as the library version lookup reads
// it: the file header, LC_SEGMENT load commands and their section headers,
// in host byte order. The structures are the published format's; the reader
// checks every header, load command, section header and section against the
// size of the bytes it is given (in 64-bit arithmetic, so no sum wraps) and
// never reads outside them.
//
// Stateless; any thread may call it.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace VORBUtils {
namespace macho {

constexpr uint32_t kMagic = 0xFEEDFACE;
constexpr uint32_t kSegmentCommand = 1;  // LC_SEGMENT

struct mach_header {
  uint32_t magic;
  int32_t cputype;
  int32_t cpusubtype;
  uint32_t filetype;
  uint32_t ncmds;
  uint32_t sizeofcmds;
  uint32_t flags;
};

struct load_command {
  uint32_t cmd;
  uint32_t cmdsize;
};

struct segment_command {
  uint32_t cmd;
  uint32_t cmdsize;
  char segname[16];
  uint32_t vmaddr;
  uint32_t vmsize;
  uint32_t fileoff;
  uint32_t filesize;
  int32_t maxprot;
  int32_t initprot;
  uint32_t nsects;
  uint32_t flags;
};

struct section {
  char sectname[16];
  char segname[16];
  uint32_t addr;
  uint32_t size;
  uint32_t offset;
  uint32_t align;
  uint32_t reloff;
  uint32_t nreloc;
  uint32_t flags;
  uint32_t reserved1;
  uint32_t reserved2;
};

static_assert(sizeof(mach_header) == 28, "32-bit Mach-O header");
static_assert(sizeof(segment_command) == 56, "32-bit segment command");
static_assert(sizeof(section) == 68, "32-bit section header");

// What the visitor tells the walk after seeing one section's bytes.
enum class Visit { Continue, Stop };

// Walks the image in [data, data + size): for each LC_SEGMENT named
// segmentName, in load-command order, finds its first section named
// sectionName and hands that section's bytes to visit. The walk ends when
// visit says Stop, after ncmds commands, or at the first command of size 0 or
// one that reaches past the end; a section header or section bytes outside
// the image end it too. False when the bytes do not begin with a 32-bit
// Mach-O header; otherwise true.
bool WalkSections(const unsigned char* data, size_t size, const char* segmentName,
                  const char* sectionName,
                  const std::function<Visit(const unsigned char* bytes, size_t length)>& visit);

}  // namespace macho
}  // namespace VORBUtils
