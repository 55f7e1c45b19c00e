#pragma once
// The digest of the machine signature and its base64 text.
//
// The digest has the state, constants, rounds and padding of MD5 (RFC 1321)
// but forms each 32-bit word of a block with the first of its four bytes as
// the most significant one, and writes the digest's state words most
// significant byte first. It is therefore not MD5: "abc" gives
// 142d0f234a271aa946ed858ff3a7af3e. Stored keys depend on exactly this digest.
//
// Free functions without state or log lines; a context is used by one thread.

#include <cstdint>
#include <string>

struct md5Context {
  uint32_t A, B, C, D;
  uint32_t count;  // bytes fed, modulo 2^32
  unsigned char block[64];
};

void md5Init(md5Context& context);
void md5Update(md5Context& context, const unsigned char* data, unsigned length);
void md5Final(md5Context& context, unsigned char digest[16]);

// The compression function: adds the result of the four rounds over the
// sixteen words to the state A, B, C, D.
void md5Transform(uint32_t state[4], const uint32_t words[16]);

// `out` = the base64 text (24 characters) of the 16-byte digest of the data.
void md5Base64(const unsigned char* data, unsigned length, std::string& out);

// `out` = the standard base64 text (RFC 4648 section 4, "=" padding, no line
// breaks) of the data; returns its length, or -1 with `out` empty for null
// data or a length of 0.
int base64EncodeBytes(const unsigned char* data, unsigned length, std::string& out);
