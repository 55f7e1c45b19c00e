/*
 * Builds the signature in the caller's buffer from two machine facts, read one after the other.
 * Each fact is digested on its own, so a change in one alters only its own 14 characters. A single
 * missing fact is covered by the placeholder and the text stays repeatable; with both missing,
 * control passes to the random form, which overwrites the same buffer.
 */
#include "prefstore/crypt/MachineSignature.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/machine/MachineFacts.h"
#include "prefstore/crypt/SignatureDigest.h"
#include "prefstore/crypt/StoreSettings.h"

namespace {

constexpr size_t kSignatureSize = 33;
constexpr size_t kAddressBufferSize = 20;
constexpr size_t kSerialBufferSize = 24;
constexpr size_t kDigestCharacters = 14;

void PutFormHead(char* out, char marker, const prefstore::StoreSettings& settings) {
  out[0] = marker;
  std::memcpy(out + 1, settings.signatureCharacters.data(), 3);
}

// The digest text has 24 characters, so copying 14 stays in range; no NUL is written, because the
// caller places the next part directly behind.
void PutDigestText(const char* text, char* out) {
  std::string digest;
  md5Base64(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned>(std::strlen(text)),
            digest);
  std::memcpy(out, digest.data(), kDigestCharacters);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

bool GenerateMachineSignature(char* out) {
  std::memset(out, 0, kSignatureSize);
  const prefstore::StoreSettings settings = prefstore::GetStoreSettings();

  char address[kAddressBufferSize] = {};
  bool haveAddress = getPrimaryMACAddressString(address) != 0;
  // A placeholder longer than 19 characters is cut here, and at 23 for the serial below, before it
  // is digested.
  if (!haveAddress) std::snprintf(address, sizeof address, "%s", settings.placeholder.c_str());

  char serial[kSerialBufferSize] = {};
  if (!getPlatformSerialNumber(serial)) {
    std::snprintf(serial, sizeof serial, "%s", settings.placeholder.c_str());
    if (!haveAddress) {
      generateRandomSignature(out);
      return true;
    }
  }

  PutFormHead(out, nibbleToHexChar(settings.hardwareMarkerValue), settings);
  PutDigestText(address, out + 4);
  PutDigestText(serial, out + 4 + kDigestCharacters);
  out[32] = '\0';
  return true;
}

int getPrimaryMACAddressString(char* out) {
  auto address = platform::CurrentMachineFacts()->PrimaryHardwareAddress();
  if (!address) return 0;
  const platform::HardwareAddress& a = *address;
  formatText(out, 13, "%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
  return 1;
}

bool getPlatformSerialNumber(char* out) {
  std::memset(out, 0, kSerialBufferSize);
  auto serial = platform::CurrentMachineFacts()->PlatformSerialNumber();
  if (!serial) return false;
  size_t first = 0, last = serial->size();
  while (first < last && IsBlank((*serial)[first])) ++first;
  while (last > first && IsBlank((*serial)[last - 1])) --last;
  // A serial of 24 characters counts as missing rather than being cut, since the buffer must keep
  // one byte for the NUL.
  if (first == last || last - first > kSerialBufferSize - 1) return false;
  std::memcpy(out, serial->data() + first, last - first);
  return true;
}

void generateRandomSignature(char* out) {
  generateRandomSignature(out, static_cast<unsigned>(std::time(nullptr)));
}

void generateRandomSignature(char* out, unsigned seed) {
  const prefstore::StoreSettings settings = prefstore::GetStoreSettings();
  PutFormHead(out, settings.randomMarker, settings);
  std::srand(seed);
  int r = 0;
  // Each drawn number is used up from its last digit: 105 gives '5', '0', '1', then r is 0 and the
  // loop draws again. Zeros inside a number are kept, but a draw of 0 is skipped.
  for (size_t position = 4; position < 32; ++position) {
    while (r < 1) r = std::rand();
    out[position] = static_cast<char>('0' + r % 10);
    r /= 10;
  }
  out[32] = '\0';
}

char nibbleToHexChar(unsigned value) {
  if (value <= 9) return static_cast<char>('0' + value);
  if (value <= 15) return static_cast<char>('A' + value - 10);
  return 'U';
}

int formatText(char* out, unsigned size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int written = std::vsnprintf(out, size, format, arguments);
  va_end(arguments);
  return written;
}
