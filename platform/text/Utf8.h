#pragma once
// Strict validation of UTF-8 text.
//
// Strict means what RFC 3629 allows and nothing more: no overlong forms, no
// UTF-16 surrogates (U+D800..U+DFFF), nothing above U+10FFFF, no truncated
// sequences. NUL bytes are valid characters. Stateless and thread-safe.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

bool IsValidUtf8(const char* data, size_t length);
bool IsValidUtf8(const std::string& text);

// Valid UTF-8 whose every character an XML 1.0 document can hold: tab, line
// feed, carriage return, U+0020..U+D7FF, U+E000..U+FFFD, U+10000..U+10FFFF
// (so no NUL, no other control below U+0020, no U+FFFE or U+FFFF).
bool IsXmlDocumentText(const std::string& text);

// Appends the UTF-8 form of a code point at most U+10FFFF (surrogates are not
// checked: the caller decides what it accepts).
void AppendUtf8(std::string& out, uint32_t code);

}  // namespace platform
