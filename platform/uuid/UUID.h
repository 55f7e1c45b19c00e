#pragma once
// New UUIDs in their text form (libuuid). Thread-safe.

#include <string>

namespace platform {

// A newly generated random UUID as 36 characters: uppercase hexadecimal digits
// in groups of 8, 4, 4, 4 and 12 joined by "-".
std::string NewUUIDText();

}  // namespace platform
