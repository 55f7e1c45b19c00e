#include "prefstore/crypt/HexCodec.h"

void utilChar2Hex(unsigned char byte, char* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  out[0] = kDigits[byte >> 4];
  out[1] = kDigits[byte & 0x0F];
  out[2] = '\0';
}

void utilHex2Char(const char* in, unsigned char& out) {
  out = 0;
  for (int i = 0; i < 2; ++i) {
    char c = in[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return;
    }
    out = static_cast<unsigned char>(out * 16 + digit);
  }
}

bool utilCharStr2HexStr(const unsigned char* in, char* out, int count) {
  out[0] = '\0';
  for (int i = 0; i < count; ++i) utilChar2Hex(in[i], out + 2 * i);
  return true;
}

void utilHexStr2CharStr(const char* in, unsigned char* out, int count) {
  for (int i = 0; i < count; ++i) utilHex2Char(in + 2 * i, out[i]);
}
