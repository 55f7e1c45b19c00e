// The URL decoder against any text: it decodes or refuses without a crash,
// a refusal leaves the text as it was, and whatever decodes encodes and
// decodes back to the same bytes. Any text the encoder takes round-trips too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "utils/strings/StringUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string text = input;
  if (StringUtils::GetURLDecodedString(text)) {
    const std::string decoded = text;
    if (!StringUtils::GetURLEncodedString(text) || !StringUtils::GetURLDecodedString(text) ||
        text != decoded)
      std::abort();
  } else if (text != input) {
    std::abort();
  }
  text = input;
  if (StringUtils::GetURLEncodedString(text)) {
    if (!StringUtils::GetURLDecodedString(text) || text != input) std::abort();
  } else if (text != input) {
    std::abort();
  }
  return 0;
}
