/*
 * Builds log text from printf-style formats and caller texts, showing the control bytes of
 * inserted values as visible escapes. AppendLogFormatted walks the format once, copies literal
 * text unchanged and rebuilds a conversion as a small format of its own. It reads the matching
 * argument by type and hands both to AppendPiece, where snprintf converts the value and
 * AppendLogEscaped appends the result. Arguments must be read in format order and with the right
 * type, or the later ones are misread.
 */
#include "utils/logging/LogTextEscaping.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <sys/types.h>

namespace vorb {
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

// One conversion, `spec` with every "*" already replaced, applied to `value`;
// the piece's control bytes escaped.
template <typename Value>
void AppendPiece(std::string& out, const std::string& spec, Value value) {
  char small[128];
  int length = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (length < 0) return;
  // snprintf returns the length without the terminating NUL, so 127 characters still fit in small,
  // while 128 need the second pass with a 129-byte string. The explicit length also keeps a NUL
  // produced by "%c".
  if (static_cast<size_t>(length) < sizeof small) {
    AppendLogEscaped(out, std::string_view(small, static_cast<size_t>(length)));
    return;
  }
  std::string large(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(&large[0], large.size(), spec.c_str(), value);
  large.resize(static_cast<size_t>(length));
  AppendLogEscaped(out, large);
}

#pragma GCC diagnostic pop

// The order is the index into kModifier in AppendLogFormatted; a change here needs the same change
// there.
enum class Length { kNone, kChar, kShort, kLong, kLongLong, kMax, kSize, kPtrdiff, kLongDouble };

// Neither test accepts NUL, so the loops that use them stop at the end of the format. A "0" passes
// both, but flags are read first: in "%08d" it is the flag and 8 the width.
bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\''; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void AppendLogEscaped(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // With a signed char, a byte from 0x80 up would be negative and index outside kHex below.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!IsLogControlByte(c)) continue;
    // text[plain, i) is the run not yet copied; it goes out before the escape that replaces byte
    // i. The append after the loop adds the last run.
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  out.append(text.data() + plain, text.size() - plain);
}

// The list is read here, so the caller must not go on reading from it afterwards; one who needs it
// again passes a va_copy.
void AppendLogFormatted(std::string& out, const char* format, va_list arguments) {
  const char* p = format;
  while (*p != '\0') {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      out += p;
      return;
    }
    out.append(p, static_cast<size_t>(percent - p));
    p = percent + 1;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    // The conversion's text with the numbers of "*" written in.
    std::string spec = "%";
    while (IsFlag(*p)) spec += *p++;
    if (*p == '*') {
      // A negative width needs no special case: -5 gives "%-5", which reads as the flag "-" and
      // width 5, just as printf treats it. For "%-*.*s" with 8, 3 and "abcdef", spec becomes
      // "%-8.3s" and the output is "abc" and five spaces.
      spec += std::to_string(va_arg(arguments, int));
      ++p;
    } else {
      while (IsDigit(*p)) spec += *p++;
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        const int precision = va_arg(arguments, int);
        // A negative precision counts as none given, so the "." is left out too.
        if (precision >= 0) spec += "." + std::to_string(precision);
        ++p;
      } else {
        spec += '.';
        while (IsDigit(*p)) spec += *p++;
      }
    }
    Length length = Length::kNone;
    switch (*p) {
      case 'h':
        ++p;
        length = *p == 'h' ? (++p, Length::kChar) : Length::kShort;
        break;
      case 'l':
        ++p;
        length = *p == 'l' ? (++p, Length::kLongLong) : Length::kLong;
        break;
      case 'j':
        ++p;
        length = Length::kMax;
        break;
      case 'z':
        ++p;
        length = Length::kSize;
        break;
      case 't':
        ++p;
        length = Length::kPtrdiff;
        break;
      case 'L':
      case 'q':
        ++p;
        length = Length::kLongDouble;
        break;
      default:
        break;
    }
    const char conversion = *p;
    // The format ended inside a conversion, which is dropped: "100%" gives "100".
    if (conversion == '\0') return;
    ++p;
    // The length modifier in the text handed on: the value is read as its type.
    static const char* const kModifier[] = {"", "hh", "h", "l", "ll", "j", "z", "t", "L"};
    spec += kModifier[static_cast<int>(length)];
    spec += conversion;
    switch (conversion) {
      case 'd':
      case 'i':
        switch (length) {
          case Length::kLong: AppendPiece(out, spec, va_arg(arguments, long)); break;
          case Length::kLongLong: AppendPiece(out, spec, va_arg(arguments, long long)); break;
          case Length::kMax: AppendPiece(out, spec, va_arg(arguments, intmax_t)); break;
          case Length::kSize: AppendPiece(out, spec, va_arg(arguments, ssize_t)); break;
          case Length::kPtrdiff: AppendPiece(out, spec, va_arg(arguments, ptrdiff_t)); break;
          // char and short arrive promoted to int. The modifier kept in spec makes snprintf narrow
          // the value again: "%hhd" with 300 prints 44.
          default: AppendPiece(out, spec, va_arg(arguments, int)); break;
        }
        break;
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        switch (length) {
          case Length::kLong: AppendPiece(out, spec, va_arg(arguments, unsigned long)); break;
          case Length::kLongLong:
            AppendPiece(out, spec, va_arg(arguments, unsigned long long));
            break;
          case Length::kMax: AppendPiece(out, spec, va_arg(arguments, uintmax_t)); break;
          case Length::kSize: AppendPiece(out, spec, va_arg(arguments, size_t)); break;
          case Length::kPtrdiff: AppendPiece(out, spec, va_arg(arguments, ptrdiff_t)); break;
          default: AppendPiece(out, spec, va_arg(arguments, unsigned int)); break;
        }
        break;
      case 'c':
        if (length == Length::kLong) {
          AppendPiece(out, spec, va_arg(arguments, wint_t));
        } else {
          AppendPiece(out, spec, va_arg(arguments, int));
        }
        break;
      case 's':
        if (length == Length::kLong) {
          AppendPiece(out, spec, va_arg(arguments, const wchar_t*));
        } else {
          AppendPiece(out, spec, va_arg(arguments, const char*));
        }
        break;
      case 'p':
        AppendPiece(out, spec, va_arg(arguments, void*));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (length == Length::kLongDouble) {
          AppendPiece(out, spec, va_arg(arguments, long double));
        } else {
          // A float arrives as a double, and "l" changes nothing here, so "%f" and "%lf" read the
          // same type.
          AppendPiece(out, spec, va_arg(arguments, double));
        }
        break;
      // Nothing is stored through the pointer or printed, but it is still taken from the list so
      // that the next conversion gets its own argument.
      case 'n':
        (void)va_arg(arguments, void*);
        break;
      default:
        // Not a conversion this formatter knows: the arguments after it
        // cannot be read safely, so the rest of the format stays as text.
        out += spec;
        out += p;
        return;
    }
  }
}

}  // namespace vorb
