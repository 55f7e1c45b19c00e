#pragma once
// The base64 templates shared by the string utilities, the native layer, the
// store and the HTTP client.
//
// RFC 4648 section 4: the standard alphabet, "=" padding, no line breaks.
// The decoder is tolerant in a fixed way: it takes the characters from '0'
// to 'z' and '+' and '/', skips every other one (blanks, line breaks, '-',
// '.'), counts a taken character outside the alphabet (':' to '@', '[' to
// '`', '_' among them) as 0, and goes on after a padded group. It never reads
// outside [first, last).
//
// Stateless; the tables are constants, so any thread may call them.

#include <array>

namespace base64_detail {

inline constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<unsigned char, 256> MakeValueTable() {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  return table;
}

// The 6-bit value of each character; 0 for characters outside the alphabet.
inline constexpr std::array<unsigned char, 256> kValues = MakeValueTable();

constexpr bool IsTaken(unsigned char c) { return (c >= '0' && c <= 'z') || c == '+' || c == '/'; }

}  // namespace base64_detail

// Writes the base64 text of the bytes in [first, last) to `out` and returns
// the output iterator after the last character written.
template <typename InputIt, typename OutputIt>
OutputIt Base64Encode(InputIt first, InputIt last, OutputIt out) {
  using base64_detail::kAlphabet;
  unsigned char group[3];
  int count = 0;
  for (; first != last; ++first) {
    group[count++] = static_cast<unsigned char>(*first);
    if (count < 3) continue;
    *out++ = kAlphabet[group[0] >> 2];
    *out++ = kAlphabet[((group[0] & 0x03) << 4) | (group[1] >> 4)];
    *out++ = kAlphabet[((group[1] & 0x0F) << 2) | (group[2] >> 6)];
    *out++ = kAlphabet[group[2] & 0x3F];
    count = 0;
  }
  if (count == 1) {
    *out++ = kAlphabet[group[0] >> 2];
    *out++ = kAlphabet[(group[0] & 0x03) << 4];
    *out++ = '=';
    *out++ = '=';
  } else if (count == 2) {
    *out++ = kAlphabet[group[0] >> 2];
    *out++ = kAlphabet[((group[0] & 0x03) << 4) | (group[1] >> 4)];
    *out++ = kAlphabet[(group[1] & 0x0F) << 2];
    *out++ = '=';
  }
  return out;
}

// Decodes the base64 text in [first, last) into `out` and returns the output
// iterator after the last byte written. `ok` tells whether the whole text
// decoded; on failure the bytes of the groups before the failing one have
// already been written.
template <typename InputIt, typename OutputIt>
OutputIt Base64Decode(InputIt first, InputIt last, OutputIt out, bool& ok) {
  using base64_detail::kValues;
  ok = true;
  unsigned char group[4];
  int count = 0;
  for (; first != last; ++first) {
    unsigned char c = static_cast<unsigned char>(*first);
    if (!base64_detail::IsTaken(c)) continue;
    group[count++] = c;
    if (count < 4) continue;
    count = 0;
    if (group[0] == '=' || group[1] == '=' || (group[2] == '=' && group[3] != '=')) {
      ok = false;
      return out;
    }
    unsigned bits = (unsigned{kValues[group[0]]} << 18) | (unsigned{kValues[group[1]]} << 12) |
                    (unsigned{kValues[group[2]]} << 6) | unsigned{kValues[group[3]]};
    *out++ = static_cast<char>((bits >> 16) & 0xFF);
    if (group[2] == '=') continue;
    *out++ = static_cast<char>((bits >> 8) & 0xFF);
    if (group[3] == '=') continue;
    *out++ = static_cast<char>(bits & 0xFF);
  }
  if (count != 0) ok = false;
  return out;
}
