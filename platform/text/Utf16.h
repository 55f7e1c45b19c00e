#pragma once
// UTF-16 text read from bytes, as the platform's "Unicode" text encoding
// reads it: a leading byte-order mark (FE FF or FF FE) chooses the byte order
// and is dropped; without one the bytes are big-endian. Stateless and
// thread-safe.

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The text as UTF-8, or nothing when the bytes are not UTF-16: an odd number
// of bytes, or a surrogate without its partner.
std::optional<std::string> Utf16ToUtf8(const char* data, size_t length);

}  // namespace platform
