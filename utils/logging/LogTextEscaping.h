#pragma once
// Escaping of caller texts in log files, so that no text a caller hands in can
// end a line early or forge one of its own.
//
// A control byte (below 0x20 except tab, and 0x7F) is written visibly: a line
// feed as the two characters "\n", a carriage return as "\r", any other as
// "\x" and two lower-case hex digits. Every other byte, backslashes and UTF-8
// sequences included, stays as it is.
//
// Stateless: any thread.

#include <cstdarg>
#include <string>
#include <string_view>

namespace vorb {

// True for a byte that a log file never takes raw from a caller's text.
inline bool IsLogControlByte(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// Appends `text` to `out` with its control bytes escaped.
void AppendLogEscaped(std::string& out, std::string_view text);

// Appends `format` formatted with `arguments` (printf conventions) to `out`:
// the format's own bytes stay as they are, control bytes that the arguments
// bring (a "%s" text, a "%c" character) are escaped. "%n" writes nothing. The
// list itself is not consumed (it is copied).
void AppendLogFormatted(std::string& out, const char* format, va_list arguments);

}  // namespace vorb
