/*
 * Replaces in place from left to right, resuming after each insertion so that replacements are
 * never searched themselves.
 */
#include "utils/strings/StringUtils.h"

void StringUtils::Replace(std::string& text, const std::string& search,
                          const std::string& replacement) {
  if (search.empty()) return;
  for (size_t at = text.find(search); at != std::string::npos;
       at = text.find(search, at + replacement.size())) {
    text.replace(at, search.size(), replacement);
  }
}
