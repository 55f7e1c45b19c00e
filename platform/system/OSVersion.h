#pragma once
// The operating system's version as this library reports it: the
// distribution's VERSION_ID from os-release (the "os_release_file" setting,
// default /etc/os-release), else the kernel release from uname.
//
// Thread-safe; reads the file at every call.

#include <string>

namespace platform {

// The version text, for instance "12" or "6.1.0-18-amd64"; "" when neither
// source gives one.
std::string OSVersionText();

// Reads up to three dot-separated decimal numbers from the start of a version
// text ("12" gives 12.0.0, "6.1.0-18-amd64" gives 6.1.0, "10.15.7" gives
// 10.15.7). False, with the outputs untouched, when the text does not start
// with a digit.
bool ParseVersionText(const std::string& text, long& major, long& minor, long& bugFix);

}  // namespace platform
