#pragma once
// The base64 conversions of the native layer, over the templates of
// utils/strings/Base64.h.
//
// Texts are taken up to their first NUL and never beyond the length given.
// Failures are INFO or FATAL lines under "Native-Utils" in the host-style log;
// on failure `out` is unchanged. Stateless; any thread.

#include <string>

// Appends the base64 text of `data` (up to its NUL, at most `length` bytes)
// to `out`. False for null data or a length of 0 or less.
bool utilEncodeDataInBase64(const char* data, int length, std::string& out);

// `out` = the bytes that the base64 text `data` (up to its NUL, at most
// `length` bytes) decodes to. False for null data, a length of 0 or less, or
// text that does not decode.
bool utilDecodeBase64Data(const char* data, int length, std::string& out);

// Appends the base64 text of the file's content (read as UTF-8 text, up to
// its first NUL) to `out`. False when nothing exists at `path`, or the file
// cannot be read or is not valid UTF-8 (a folder cannot be read).
bool utilGetDataFromFileAndEncodeBase64(const std::string& path, std::string& out);
