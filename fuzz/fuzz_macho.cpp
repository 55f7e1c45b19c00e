// The Mach-O walk against any bytes, held in a buffer of exactly their size:
// AddressSanitizer reports any read outside it, and every section handed out
// lies inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "utils/files/MachOImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<unsigned char[]> copy(new unsigned char[size == 0 ? 1 : size]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  const unsigned char* begin = copy.get();
  VORBUtils::macho::WalkSections(
      begin, size, "__TEXT", "__info_plist", [&](const unsigned char* bytes, size_t length) {
        if (bytes < begin || length > size || bytes - begin > static_cast<ptrdiff_t>(size - length))
          std::abort();
        volatile unsigned char sum = 0;
        for (size_t i = 0; i < length; ++i) sum = static_cast<unsigned char>(sum + bytes[i]);
        return (length % 2) != 0 ? VORBUtils::macho::Visit::Stop
                                 : VORBUtils::macho::Visit::Continue;
      });
  return 0;
}
