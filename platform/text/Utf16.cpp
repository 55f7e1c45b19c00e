#include "platform/text/Utf16.h"

#include <cstdint>

#include "platform/text/Utf8.h"

namespace platform {
std::optional<std::string> Utf16ToUtf8(const char* data, size_t length) {
  if (length % 2 != 0) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  bool bigEndian = true;
  size_t i = 0;
  if (length >= 2 &&
      ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
    bigEndian = bytes[0] == 0xFE;
    i = 2;
  }
  auto unitAt = [&](size_t at) -> uint32_t {
    return bigEndian ? (uint32_t{bytes[at]} << 8) | bytes[at + 1]
                     : (uint32_t{bytes[at + 1]} << 8) | bytes[at];
  };
  std::string out;
  out.reserve(length);
  for (; i < length; i += 2) {
    uint32_t unit = unitAt(i);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 3 >= length) return std::nullopt;
      uint32_t low = unitAt(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

}  // namespace platform
