#pragma once
// Unicode normalisation of UTF-8 text (utf8proc). Thread-safe.

#include <optional>
#include <string>

namespace platform {

// The text in Normalization Form C (canonical decomposition, then canonical
// composition). Nothing when the bytes are not valid UTF-8. NUL bytes inside
// the text are kept.
std::optional<std::string> ToNFC(const std::string& text);

}  // namespace platform
