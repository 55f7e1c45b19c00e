#pragma once
// Native text and number conversions of the native layer.
//
// A native string is UTF-8 in a std::string on this platform, so the text
// conversions copy bytes unchanged. Every function replaces the content of
// `out`, cannot fail and answers true; none of them logs. They keep no state
// and may be called from any thread.

#include <string>

// Text conversions.

// `out` = the bytes of `text` up to its NUL; a null `text` gives "".
bool utilGetStringFromNativeString(const char* text, std::string& out);

// `out` = `in`, every byte of it.
bool utilGetNativeStringFromString(const std::string& in, std::string& out);

// `out` = the bytes of `text` up to its NUL; a null `text` gives "".
bool utilGetNativeStringFromArray(const char* text, std::string& out);

// `out` = `text` in Unicode Normalization Form C (canonical decomposition,
// then canonical composition). A null `text` gives ""; bytes that are not
// valid UTF-8 are copied unchanged.
bool utilGetNFCNativeStringFromArray(const char* text, std::string& out);

// Number conversions: decimal text with a leading "-" for negative values and
// no sign, padding or grouping otherwise.

// `out` = `value` as printf "%d".
bool utilGetNativeStringFromInt(int value, std::string& out);

// `out` = `value` as printf "%ld".
bool utilGetNativeStringFromLong(long value, std::string& out);

// `out` = `value` as printf "%lld".
bool utilGetStringFromLongLong(long long value, std::string& out);
