#pragma once
// New random UUIDs in their 36-character text form: uppercase hexadecimal
// digits in groups of 8, 4, 4, 4 and 12 joined by "-", without braces.
// Thread-safe.

#include <string>

namespace platform {

std::string NewUuidText();

}  // namespace platform
