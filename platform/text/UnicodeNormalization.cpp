/*
 * Normalises text through utf8proc_map, which allocates its result, and copies that into a string
 * before it is freed.
 */
#include "platform/text/UnicodeNormalization.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace platform {

std::optional<std::string> ToNFC(const std::string& text) {
  if (text.empty()) return std::string();
  utf8proc_uint8_t* mapped = nullptr;
  // The options of utf8proc_NFC, with an explicit length instead of a
  // terminating NUL.
  utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                   static_cast<utf8proc_ssize_t>(text.size()), &mapped,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  // Takes ownership before the length is checked, so that both returns and a throwing string
  // constructor free the buffer; free accepts null.
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(mapped, &std::free);
  if (length < 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(mapped), static_cast<size_t>(length));
}

}  // namespace platform
