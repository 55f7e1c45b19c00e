// The tolerant base64 decoder against any input: it reads only the bytes it
// is given, writes at most three bytes for every four taken characters, and
// what it decodes encodes and decodes back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "utils/native/NativeBase64.h"
#include "utils/strings/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  std::string bytes;
  bool ok = false;
  Base64Decode(text, text + size, std::back_inserter(bytes), ok);
  if (bytes.size() > size / 4 * 3) std::abort();
  if (ok) {
    std::string encoded;
    Base64Encode(bytes.begin(), bytes.end(), std::back_inserter(encoded));
    std::string again;
    bool okAgain = false;
    Base64Decode(encoded.begin(), encoded.end(), std::back_inserter(again), okAgain);
    if (!okAgain || again != bytes) std::abort();
  }
  // The native entry point on an unterminated copy: ASan reports any read
  // beyond the length.
  if (size > 0 && size < 0x7FFFFFFF) {
    char* copy = static_cast<char*>(std::malloc(size));
    std::copy(text, text + size, copy);
    std::string out;
    utilDecodeBase64Data(copy, static_cast<int>(size), out);
    std::free(copy);
  }
  return 0;
}
