/*
 * Turns a message into a 16-byte digest and that into base64 text. md5Base64 runs the whole
 * sequence on a local context: md5Init, md5Update, md5Final. Between calls the context carries the
 * four state words, the byte count and the partly filled block; the fill level is not stored but
 * taken from the count modulo 64. Full blocks and the padded last one both end in md5Transform.
 */
#include "prefstore/crypt/SignatureDigest.h"

#include <cstring>
#include <iterator>

#include "utils/strings/Base64.h"

namespace {

// Needs n from 1 to 31, as a shift by 32 is undefined; the shift table holds 4 to 23.
uint32_t RotateLeft(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

// Bytes 61 62 63 80 (hex) give 0x61626380. The casts come before the shifts so that a high first
// byte does not reach the sign bit of an int.
uint32_t BigEndianWord(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

void Compress(md5Context& context, const uint32_t words[16]) {
  uint32_t state[4] = {context.A, context.B, context.C, context.D};
  md5Transform(state, words);
  context.A = state[0];
  context.B = state[1];
  context.C = state[2];
  context.D = state[3];
}

void CompressBlock(md5Context& context) {
  uint32_t words[16];
  for (unsigned i = 0; i < 16; ++i) words[i] = BigEndianWord(context.block + 4 * i);
  Compress(context, words);
}

// The last block: words 0 to 13 from its bytes, 14 and 15 the bit length.
void CompressLastBlock(md5Context& context) {
  uint32_t words[16];
  for (unsigned i = 0; i < 14; ++i) words[i] = BigEndianWord(context.block + 4 * i);
  // The length goes in as two ready words, low word first, without passing through the byte order
  // used for the message. Three bytes give 24 here and 0 in the next word, which takes the three
  // bits shifted out.
  words[14] = context.count << 3;
  words[15] = context.count >> 29;
  Compress(context, words);
}

void PutBigEndian(uint32_t word, unsigned char* out) {
  out[0] = static_cast<unsigned char>(word >> 24);
  out[1] = static_cast<unsigned char>(word >> 16);
  out[2] = static_cast<unsigned char>(word >> 8);
  out[3] = static_cast<unsigned char>(word);
}

}  // namespace

void md5Init(md5Context& context) {
  context.A = 0x67452301;
  context.B = 0xefcdab89;
  context.C = 0x98badcfe;
  context.D = 0x10325476;
  context.count = 0;
  std::memset(context.block, 0, sizeof context.block);
}

void md5Update(md5Context& context, const unsigned char* data, unsigned length) {
  // 64 divides 2^32, so the fill level stays right even after the count wraps.
  unsigned used = context.count % 64;
  context.count += length;
  while (length > 0) {
    unsigned take = 64 - used < length ? 64 - used : length;
    std::memcpy(context.block + used, data, take);
    used += take;
    data += take;
    length -= take;
    // A full block is compressed at once, so fewer than 64 bytes are ever left waiting and
    // md5Final has room for its 0x80 byte.
    if (used == 64) {
      CompressBlock(context);
      used = 0;
    }
  }
}

void md5Final(md5Context& context, unsigned char digest[16]) {
  unsigned used = context.count % 64;
  context.block[used++] = 0x80;
  // The last block has 56 bytes for data and marker. With 55 bytes left over the marker just fits
  // (used is 56); with 56 it does not, and an extra block is compressed first.
  if (used > 56) {
    std::memset(context.block + used, 0, 64 - used);
    CompressBlock(context);
    used = 0;
  }
  std::memset(context.block + used, 0, 56 - used);
  CompressLastBlock(context);
  PutBigEndian(context.A, digest);
  PutBigEndian(context.B, digest + 4);
  PutBigEndian(context.C, digest + 8);
  PutBigEndian(context.D, digest + 12);
  // The wipe also clears the state words, so the context needs md5Init before it is used again.
  std::memset(&context, 0, sizeof context);
}

void md5Transform(uint32_t state[4], const uint32_t x[16]) {
  static const uint32_t kSine[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
      0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
      0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
      0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
      0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
      0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
      0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
      0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
      0xeb86d391};
  static const unsigned kShift[4][4] = {
      {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (unsigned i = 0; i < 64; ++i) {
    unsigned round = i / 16;
    uint32_t f;
    unsigned word;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        word = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        // Steps 16, 17 and 18 read words 1, 6 and 11; each round visits all sixteen words once, in
        // its own order.
        word = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        word = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        word = (7 * i) % 16;
        break;
    }
    uint32_t rotated = RotateLeft(a + f + kSine[i] + x[word], kShift[round][i % 4]);
    // The four values move along one place per step, and only b receives a newly computed value; b
    // must be copied to c before it changes.
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void md5Base64(const unsigned char* data, unsigned length, std::string& out) {
  out.clear();
  md5Context context;
  md5Init(context);
  md5Update(context, data, length);
  unsigned char digest[16];
  md5Final(context, digest);
  base64EncodeBytes(digest, sizeof digest, out);
}

int base64EncodeBytes(const unsigned char* data, unsigned length, std::string& out) {
  out.clear();
  if (data == nullptr || length == 0) return -1;
  // Every started group of three bytes takes four characters: 16 bytes give 18 / 3 * 4 = 24.
  out.reserve((length + 2) / 3 * 4);
  Base64Encode(data, data + length, std::back_inserter(out));
  return static_cast<int>(out.size());
}
