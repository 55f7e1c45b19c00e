#pragma once
// New UUID texts of the native layer. Any thread; no log line.

#include <string>

// `out` = a new random UUID in its 36-character form, uppercase hexadecimal
// digits in groups of 8, 4, 4, 4 and 12 joined by "-"; true.
bool utilGetUUIDString(std::string& out);
