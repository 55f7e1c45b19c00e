#include "utils/logging/LogTextEscaping.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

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

bool IsFlag(char c) {
  return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\'';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One conversion of a format as it is handed on to snprintf: "%", flags,
// width and precision with the numbers of "*" written in, the length
// modifier and the conversion character.
struct Conversion {
  std::string spec = "%";
  Length length = Length::kNone;
  char character = '\0';
};

// The width and precision after the flags; a "*" takes its number from the
// list (a negative precision counts as none).
void ParseWidthAndPrecision(const char*& p, va_list* arguments, std::string& spec) {
  if (*p == '*') {
    spec += std::to_string(va_arg(*arguments, int));
    ++p;
  } else {
    while (IsDigit(*p)) spec += *p++;
  }
  if (*p != '.') return;
  ++p;
  if (*p == '*') {
    const int precision = va_arg(*arguments, int);
    if (precision >= 0) spec += "." + std::to_string(precision);
    ++p;
  } else {
    spec += '.';
    while (IsDigit(*p)) spec += *p++;
  }
}

Length ParseLength(const char*& p) {
  switch (*p) {
    case 'h':
      ++p;
      return *p == 'h' ? (++p, Length::kChar) : Length::kShort;
    case 'l':
      ++p;
      return *p == 'l' ? (++p, Length::kLongLong) : Length::kLong;
    case 'j':
      ++p;
      return Length::kMax;
    case 'z':
      ++p;
      return Length::kSize;
    case 't':
      ++p;
      return Length::kPtrdiff;
    case 'L':
    case 'q':
      ++p;
      return Length::kLongDouble;
    default:
      return Length::kNone;
  }
}

// Reads the conversion that begins at `p` (just after its "%") and moves `p`
// past it. False when the format ends before a conversion character.
bool ParseConversion(const char*& p, va_list* arguments, Conversion& conversion) {
  while (IsFlag(*p)) conversion.spec += *p++;
  ParseWidthAndPrecision(p, arguments, conversion.spec);
  conversion.length = ParseLength(p);
  conversion.character = *p;
  if (conversion.character == '\0') return false;
  ++p;
  // The length modifier in the text handed on: the value is read as its type.
  static const char* const kModifier[] = {"", "hh", "h", "l", "ll", "j", "z", "t", "L"};
  conversion.spec += kModifier[static_cast<int>(conversion.length)];
  conversion.spec += conversion.character;
  return true;
}

void WriteSigned(std::string& out, const Conversion& c, va_list* arguments) {
  switch (c.length) {
    case Length::kLong:
      AppendPiece(out, c.spec, va_arg(*arguments, long));
      break;
    case Length::kLongLong:
      AppendPiece(out, c.spec, va_arg(*arguments, long long));
      break;
    case Length::kMax:
      AppendPiece(out, c.spec, va_arg(*arguments, intmax_t));
      break;
    case Length::kSize:
      AppendPiece(out, c.spec, va_arg(*arguments, ssize_t));
      break;
    case Length::kPtrdiff:
      AppendPiece(out, c.spec, va_arg(*arguments, ptrdiff_t));
      break;
    default:
      AppendPiece(out, c.spec, va_arg(*arguments, int));
      break;
  }
}

void WriteUnsigned(std::string& out, const Conversion& c, va_list* arguments) {
  switch (c.length) {
    case Length::kLong:
      AppendPiece(out, c.spec, va_arg(*arguments, unsigned long));
      break;
    case Length::kLongLong:
      AppendPiece(out, c.spec, va_arg(*arguments, unsigned long long));
      break;
    case Length::kMax:
      AppendPiece(out, c.spec, va_arg(*arguments, uintmax_t));
      break;
    case Length::kSize:
      AppendPiece(out, c.spec, va_arg(*arguments, size_t));
      break;
    case Length::kPtrdiff:
      AppendPiece(out, c.spec, va_arg(*arguments, ptrdiff_t));
      break;
    default:
      AppendPiece(out, c.spec, va_arg(*arguments, unsigned int));
      break;
  }
}

// Appends the conversion applied to the next argument of the list ("%n"
// skips its argument and writes nothing). False, with nothing read, for a
// conversion character this formatter does not know.
bool WriteConversion(std::string& out, const Conversion& c, va_list* arguments) {
  const bool wide = c.length == Length::kLong;
  switch (c.character) {
    case 'd':
    case 'i':
      WriteSigned(out, c, arguments);
      return true;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      WriteUnsigned(out, c, arguments);
      return true;
    case 'c':
      if (wide) {
        AppendPiece(out, c.spec, va_arg(*arguments, wint_t));
      } else {
        AppendPiece(out, c.spec, va_arg(*arguments, int));
      }
      return true;
    case 's':
      if (wide) {
        AppendPiece(out, c.spec, va_arg(*arguments, const wchar_t*));
      } else {
        AppendPiece(out, c.spec, va_arg(*arguments, const char*));
      }
      return true;
    case 'p':
      AppendPiece(out, c.spec, va_arg(*arguments, void*));
      return true;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (c.length == Length::kLongDouble) {
        AppendPiece(out, c.spec, va_arg(*arguments, long double));
      } else {
        AppendPiece(out, c.spec, va_arg(*arguments, double));
      }
      return true;
    case 'n':
      (void)va_arg(*arguments, void*);
      return true;
    default:
      return false;
  }
}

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

void AppendLogFormatted(std::string& out, const char* format, va_list arguments) {
  va_list list;
  va_copy(list, arguments);
  const char* p = format;
  while (*p != '\0') {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      out += p;
      break;
    }
    out.append(p, static_cast<size_t>(percent - p));
    p = percent + 1;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    Conversion conversion;
    if (!ParseConversion(p, &list, conversion)) break;
    if (!WriteConversion(out, conversion, &list)) {
      // Not a conversion this formatter knows: the arguments after it cannot
      // be read safely, so the rest of the format stays as text.
      out += conversion.spec;
      out += p;
      break;
    }
  }
  va_end(list);
}

}  // namespace vorb
