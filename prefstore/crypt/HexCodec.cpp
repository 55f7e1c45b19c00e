#include "prefstore/crypt/HexCodec.h"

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
  for (int i = 0; i < count; ++i) out[i] = PairValue(in + 2 * i);
}
