#pragma once
// UTF-8 text: strict validation and Unicode Normalization Form C.
//
// Strict means what RFC 3629 allows and nothing more: no overlong forms, no
// UTF-16 surrogates (U+D800..U+DFFF), nothing above U+10FFFF, no truncated
// sequences. NUL bytes are valid characters. Stateless and thread-safe.

#include <cstddef>
#include <string>

namespace platform {

bool IsValidUtf8(const char* data, size_t length);
bool IsValidUtf8(const std::string& text);

// `out` = `text` in Normalization Form C (canonical decomposition, then
// canonical composition). False, with `out` untouched, when `text` is not
// valid UTF-8 or holds a NUL byte.
bool NormalizeNFC(const std::string& text, std::string& out);

}  // namespace platform
