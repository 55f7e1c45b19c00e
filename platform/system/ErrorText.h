#pragma once
// The C library's message text for an errno value, as strerror gives it,
// without strerror's shared buffer: safe on any thread.

#include <string>

namespace platform {

// "No such file or directory" for ENOENT; "Unknown error 9999" for a number
// the C library does not know.
std::string ErrorText(int error);

}  // namespace platform
