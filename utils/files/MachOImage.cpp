#include "utils/files/MachOImage.h"

#include <cstring>
#include <string>

namespace VORBUtils {
namespace macho {
namespace {

// Copies a structure out of the image; the bytes need not be aligned.
template <typename T>
bool ReadAt(const unsigned char* data, uint64_t size, uint64_t offset, T& out) {
  // Testing offset first keeps the subtraction from wrapping. With size 100 and offset 96, 4 bytes
  // remain, so an 8-byte structure is refused.
  if (offset > size || size - offset < sizeof(T)) return false;
  std::memcpy(&out, data + offset, sizeof(T));
  return true;
}

// A fixed 16-byte name field, which holds no terminating NUL when full.
bool NameIs(const char (&field)[16], const char* name) {
  return std::string(field, strnlen(field, sizeof(field))) == name;
}

}  // namespace

bool WalkSections(const unsigned char* data, size_t length, const char* segmentName,
                  const char* sectionName,
                  const std::function<Visit(const unsigned char* bytes, size_t length)>& visit) {
  const uint64_t size = length;
  mach_header header;
  if (data == nullptr || !ReadAt(data, size, 0, header) || header.magic != kMagic) return false;
  uint64_t offset = sizeof(mach_header);
  for (uint32_t index = 0; index < header.ncmds; ++index) {
    load_command command;
    if (!ReadAt(data, size, offset, command)) break;
    if (command.cmdsize == 0 || command.cmdsize > size - offset) break;
    if (command.cmd == kSegmentCommand) {
      segment_command segment;
      if (command.cmdsize < sizeof(segment_command) || !ReadAt(data, size, offset, segment)) break;
      if (NameIs(segment.segname, segmentName)) {
        const uint64_t sectionsEnd =
            sizeof(segment_command) + uint64_t{segment.nsects} * sizeof(section);
        if (sectionsEnd > command.cmdsize) break;
        for (uint32_t number = 0; number < segment.nsects; ++number) {
          section header;
          if (!ReadAt(data, size,
                      offset + sizeof(segment_command) + uint64_t{number} * sizeof(section),
                      header))
            return true;
          if (!NameIs(header.sectname, sectionName)) continue;
          const uint64_t start = header.offset;
          if (start > size || header.size > size - start) return true;
          if (visit(data + start, header.size) == Visit::Stop) return true;
          break;
        }
      }
    }
    offset += command.cmdsize;
  }
  return true;
}

}  // namespace macho
}  // namespace VORBUtils
