/*
 * Decides from the environment whether a request goes through a proxy. ProxyForRequest consults
 * HostIsExempt first, so a no-proxy match wins over every proxy variable. HostIsExempt compares
 * the entries as address ranges when the host is itself an IP address, otherwise as names. Nothing
 * is kept between calls, and the proxy text is returned unparsed.
 */
#include "utils/http/HTTPProxySettings.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "utils/http/HTTPSyntax.h"

namespace VORBUtils {
namespace {

// A variable set to an empty text counts as unset, so the next name is tried.
std::string FirstSetVariable(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return std::string();
}

// An IPv4 or IPv6 address as bytes; false when the text is neither.
bool ParseAddress(const std::string& text, unsigned char (&bytes)[16], size_t& length) {
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) {
    length = 4;
    return true;
  }
  if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
    length = 16;
    return true;
  }
  return false;
}

// `entry` ("address" or "address/bits") covers the address `host`.
bool AddressMatches(const std::string& entry, const unsigned char (&host)[16], size_t hostLength) {
  std::string address = entry;
  size_t bits = hostLength * 8;
  size_t slash = entry.find('/');
  if (slash != std::string::npos) {
    address = entry.substr(0, slash);
    std::string count = entry.substr(slash + 1);
    if (count.empty() || count.size() > 3 ||
        count.find_first_not_of("0123456789") != std::string::npos)
      return false;
    // At most three digits get here, so the conversion cannot overflow; "/999" is turned down by
    // the range check.
    bits = static_cast<size_t>(std::atoi(count.c_str()));
    if (bits > hostLength * 8) return false;
  }
  if (!address.empty() && address.front() == '[' && address.back() == ']')
    address = address.substr(1, address.size() - 2);
  unsigned char network[16];
  size_t length = 0;
  // The lengths differ between IPv4 (4) and IPv6 (16), so an entry covers only hosts of its own
  // family.
  if (!ParseAddress(address, network, length) || length != hostLength) return false;
  size_t whole = bits / 8;
  if (std::memcmp(network, host, whole) != 0) return false;
  size_t rest = bits % 8;
  // Also keeps the index in range: a full-length prefix such as /128 gives whole = 16, one past
  // the array.
  if (rest == 0) return true;
  auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
  return (network[whole] & mask) == (host[whole] & mask);
}

bool NameMatches(std::string entry, const std::string& name) {
  while (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
  while (!entry.empty() && entry.back() == '.') entry.pop_back();
  if (entry.empty()) return false;
  if (httpsyntax::EqualsIgnoringCase(entry, name)) return true;
  if (entry.size() >= name.size()) return false;
  // Entry "example.net" against "a.example.net" gives tail 2 with a dot before it, a match;
  // "myexample.net" has "y" there and fails.
  size_t tail = name.size() - entry.size();
  return name[tail - 1] == '.' &&
         httpsyntax::EqualsIgnoringCase(std::string_view(name).substr(tail), entry);
}

}  // namespace

bool HostIsExempt(const std::string& list, const std::string& host) {
  std::string name = host;
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
    name = name.substr(1, name.size() - 2);
  while (!name.empty() && name.back() == '.') name.pop_back();
  if (name.empty()) return false;
  unsigned char address[16];
  size_t addressLength = 0;
  const bool isAddress = ParseAddress(name, address, addressLength);

  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find_first_of(", \t", at);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(at, end - at);
    at = end + 1;
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (isAddress ? AddressMatches(entry, address, addressLength) : NameMatches(entry, name))
      return true;
  }
  return false;
}

HTTPProxyChoice ProxyForRequest(const std::string& scheme, const std::string& host) {
  HTTPProxyChoice choice;
  if (HostIsExempt(FirstSetVariable({"no_proxy", "NO_PROXY"}), host)) return choice;
  std::string proxy = scheme == "https" ? FirstSetVariable({"https_proxy", "HTTPS_PROXY"})
                                        : FirstSetVariable({"http_proxy"});
  if (proxy.empty()) proxy = FirstSetVariable({"all_proxy", "ALL_PROXY"});
  choice.useProxy = !proxy.empty();
  choice.proxy = proxy;
  return choice;
}

}  // namespace VORBUtils
