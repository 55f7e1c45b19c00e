#include "prefstore/crypt/HexCodec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The value of each character as an uppercase hex digit, -1 for the rest.
struct DigitTable {
  signed char value[256];
  constexpr DigitTable() : value() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<signed char>(c - 'A' + 10);
  }
};

constexpr DigitTable kDigitValues;

// The byte of the pair at in[0..1]: the first digit alone when the second is
// not one, 0 when the first is not one.
inline unsigned char PairValue(const char* in) {
  int high = kDigitValues.value[static_cast<unsigned char>(in[0])];
  if (high < 0) return 0;
  int low = kDigitValues.value[static_cast<unsigned char>(in[1])];
  if (low < 0) return static_cast<unsigned char>(high);
  return static_cast<unsigned char>(high * 16 + low);
}

// The byte of every pair of characters, indexed by the first character times
// 256 plus the second: one load per pair and no branch on the digits.
struct PairTable {
  unsigned char value[256 * 256];
  PairTable() {
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        const char both[2] = {static_cast<char>(first), static_cast<char>(second)};
        value[first * 256 + second] = PairValue(both);
      }
    }
  }
};

const PairTable& Pairs() {
  static const PairTable table;
  return table;
}

#if defined(__SSE2__)
// The digit values of 16 characters, or false when any of them is not an
// uppercase hex digit (bytes above 127 compare as negative, so below '0').
inline bool DigitValues16(const unsigned char* text, __m128i& values) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i isDigit = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
  const __m128i isUpper = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('A' - 1)),
                                        _mm_cmplt_epi8(c, _mm_set1_epi8('F' + 1)));
  if (_mm_movemask_epi8(_mm_or_si128(isDigit, isUpper)) != 0xFFFF) return false;
  // '0'..'9' minus '0'; 'A'..'F' minus '0' and the 7 characters between '9' and 'A'.
  values =
      _mm_sub_epi8(_mm_sub_epi8(c, _mm_set1_epi8('0')), _mm_and_si128(isUpper, _mm_set1_epi8(7)));
  return true;
}

// The 8 bytes of the digit values of 16 characters (first digit of a pair in
// the low half of each 16-bit lane), in the low half of the result.
inline __m128i PairBytes(__m128i values) {
  const __m128i high = _mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 4);
  return _mm_or_si128(high, _mm_srli_epi16(values, 8));
}
#endif

}  // namespace

void utilChar2Hex(unsigned char byte, char* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  out[0] = kDigits[byte >> 4];
  out[1] = kDigits[byte & 0x0F];
  out[2] = '\0';
}

void utilHex2Char(const char* in, unsigned char& out) { out = PairValue(in); }

bool utilCharStr2HexStr(const unsigned char* in, char* out, int count) {
  out[0] = '\0';
  for (int i = 0; i < count; ++i) utilChar2Hex(in[i], out + 2 * i);
  return true;
}

void utilHexStr2CharStr(const char* in, unsigned char* out, int count) {
  if (count < 1) return;
  const unsigned char* pairs = Pairs().value;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(in);
  int i = 0;
#if defined(__SSE2__)
  // Runs of 32 valid digits, 16 bytes at a time; any other run goes through
  // the table.
  for (; i + 16 <= count; i += 16) {
    __m128i first, second;
    if (!DigitValues16(text + 2 * i, first) || !DigitValues16(text + 2 * i + 16, second)) {
      for (int j = i; j < i + 16; ++j) out[j] = pairs[text[2 * j] * 256 + text[2 * j + 1]];
      continue;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(PairBytes(first), PairBytes(second)));
  }
#endif
  for (; i < count; ++i) out[i] = pairs[text[2 * i] * 256 + text[2 * i + 1]];
}
