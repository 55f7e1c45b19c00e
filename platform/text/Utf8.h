#pragma once
// Strict validation of UTF-8 text.
//
// Strict means what RFC 3629 allows and nothing more: no overlong forms, no
// UTF-16 surrogates (U+D800..U+DFFF), nothing above U+10FFFF, no truncated
// sequences. NUL bytes are valid characters. Stateless and thread-safe.

#include <cstddef>
#include <string>

namespace platform {

bool IsValidUtf8(const char* data, size_t length);
bool IsValidUtf8(const std::string& text);

}  // namespace platform
