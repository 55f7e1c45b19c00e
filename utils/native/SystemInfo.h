#pragma once
// System information and small text helpers of the native layer: the
// operating system's version, number readers, a case-insensitive compare and
// the current time.
//
// Failures are logged under "Native-Utils" in the host-style log. Stateless;
// any thread.

#include <cstdint>
#include <string>

struct os_version {
  int32_t major;
  int32_t minor;
  int32_t bugFix;
};

// The distribution's version (its os-release VERSION_ID, else the kernel
// release), with a DEBUG line naming the three numbers. False with a FATAL
// line, `version` unchanged, when it cannot be read.
bool utilGetCurrentOSVersion(os_version& version);

// Reads up to three "."-separated pieces (runs of "." and leading or trailing
// "." give no empty pieces) as atol numbers; a missing piece is 0. True.
bool utilGetOSVersionFromOSVersionString(std::string text, os_version& version);

// -1, 0 or 1 as `a` is lower than, equal to or higher than `b` (major, then
// minor, then bugFix).
int utilCompareOSVersion(os_version& a, os_version& b);

// Does nothing and leaves `out` unchanged; true.
bool utilGetOSLanguage(std::string& out);

// atoi and atoll of the text.
int utilGetIntFromString(const std::string& text);
long long utilGetLongLongFromString(const std::string& text);

// Negative, 0 or positive as `a` sorts before, with or after `b`, ignoring
// the case of ASCII letters whatever the locale. A null text counts as "".
int utilStringCompareCaseInsensitive(const char* a, const char* b);

// Seconds since 1970-01-01 UTC; 0 with an ERROR line when the clock cannot
// be read.
int64_t utilGetCurrTime();
