#include <gtest/gtest.h>

#include <string>

#include "prefstore/crypt/SignatureDigest.h"
#include "tests/prefstore/crypt/CryptTestSupport.h"

namespace {

std::string Digest(const std::string& data) {
  md5Context context;
  md5Init(context);
  md5Update(context, reinterpret_cast<const unsigned char*>(data.data()),
            static_cast<unsigned>(data.size()));
  unsigned char digest[16];
  md5Final(context, digest);
  return crypttest::ToHex(std::string(reinterpret_cast<char*>(digest), 16));
}

std::string Base64(const std::string& data) {
  // The old content shows that the text is replaced, not appended to.
  std::string out = "previous";
  md5Base64(reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned>(data.size()),
            out);
  return out;
}

// 1024 bytes, or 16 full blocks, with NUL and high bytes among them.
std::string Bytes0To255Four() {
  std::string data;
  for (int round = 0; round < 4; ++round)
    for (int i = 0; i < 256; ++i) data += static_cast<char>(i);
  return data;
}

}  // namespace

// The result must stay different from standard MD5, which gives 900150983cd24fb0d6963f7d28e17f72
// for "abc". Switching to the standard byte order would change the signatures, and the keys seeded
// with them.
TEST(SignatureDigest, AbcGivesTheSignaturesOwnDigestNotMd5) {
  EXPECT_EQ(Digest("abc"), "142d0f234a271aa946ed858ff3a7af3e");
  EXPECT_EQ(Base64("abc"), "FC0PI0onGqlG7YWP86evPg==");
}

// Pinned answers computed once with an independent Python implementation of
// the same digest (RFC 1321 rounds, words formed most significant byte
// first), itself checked against hashlib's MD5 in the RFC's byte order. The
// lengths cover an empty input and the padding that needs a second block.
TEST(SignatureDigest, KnownAnswersAcrossBlockAndPaddingBoundaries) {
  // Padding adds one byte and an 8-byte length: 55 + 1 + 8 fills one 64-byte block exactly, while
  // 56 and 63 spill into a second. At 64 the padding has a block to itself.
  struct Case {
    std::string data;
    const char* digest;
    const char* base64;
  } cases[] = {
      {"", "227b7f48d21283f63bc9bbc15b44ea1a", "Int/SNISg/Y7ybvBW0TqGg=="},
      {std::string(55, 'a'), "217bf1b51bd1ad2eb6ceb474f3c8c5ab", "IXvxtRvRrS62zrR088jFqw=="},
      {std::string(56, 'a'), "cecd74af5923ff8490f06e48f2ce022a", "zs10r1kj/4SQ8G5I8s4CKg=="},
      {std::string(63, 'a'), "b68b556fe9c12a10d23cc1994e0a0b73", "totVb+nBKhDSPMGZTgoLcw=="},
      {std::string(64, 'a'), "f6248e1211064f81bb8ae01ab1ec47b1", "9iSOEhEGT4G7iuAasexHsQ=="},
      {Bytes0To255Four(), "9eb6264054db3468c8ad9810cd71a60a", "nrYmQFTbNGjIrZgQzXGmCg=="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Digest(c.data), c.digest) << c.data.size() << " bytes";
    EXPECT_EQ(Base64(c.data), c.base64) << c.data.size() << " bytes";
  }
}

TEST(SignatureDigest, FeedingInPiecesGivesTheSameDigest) {
  const std::string data = Bytes0To255Four();
  const std::string whole = Digest(data);
  // Sizes 63, 64 and 65 lie around the block edge, 1 and 3 fill a block slowly, and 200 spans
  // several with a remainder. The last piece may be short: after five pieces of 200, 24 bytes are
  // left.
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
    md5Context context;
    md5Init(context);
    for (size_t at = 0; at < data.size(); at += piece) {
      size_t length = std::min(piece, data.size() - at);
      md5Update(context, reinterpret_cast<const unsigned char*>(data.data() + at),
                static_cast<unsigned>(length));
    }
    unsigned char digest[16];
    md5Final(context, digest);
    EXPECT_EQ(crypttest::ToHex(std::string(reinterpret_cast<char*>(digest), 16)), whole) << piece;
  }
}

TEST(SignatureDigest, Base64IsTheStandardPaddedAlphabet) {
  struct Case {
    std::string data;
    const char* text;
  } cases[] = {
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"foobar", "Zm9vYmFy"},
      {std::string(1, '\0'), "AA=="},
      {"\xfb\xff\xbf", "+/+/"},
  };
  // One byte over a group of three pads with "==", two bytes with "=". The bytes fb ff bf split
  // into the values 62, 63, 62, 63, which covers '+' and '/'. The returned length counts the
  // padding.
  for (const Case& c : cases) {
    std::string out = "previous";
    int length = base64EncodeBytes(reinterpret_cast<const unsigned char*>(c.data.data()),
                                   static_cast<unsigned>(c.data.size()), out);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(length, static_cast<int>(out.size()));
  }
}

TEST(SignatureDigest, Base64OfNothingIsRefusedWithAnEmptyText) {
  const unsigned char byte = 'x';
  std::string out = "previous";
  // A null pointer with a count and a valid pointer with no bytes are both refused, and the old
  // text is cleared. An empty input to md5Base64 still works, since what it encodes is the 16-byte
  // digest.
  EXPECT_EQ(base64EncodeBytes(nullptr, 4, out), -1);
  EXPECT_EQ(out, "");
  out = "previous";
  EXPECT_EQ(base64EncodeBytes(&byte, 0, out), -1);
  EXPECT_EQ(out, "");
}
