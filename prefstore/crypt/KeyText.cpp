/*
 * Reorders bytes by index and length alone, so NUL bytes pass through.
 */
#include "prefstore/crypt/KeyText.h"

#include <utility>

bool jumbleStr(std::string& text) {
  // Comparing i + 1 avoids size() - 1, which would wrap for an empty text.
  for (size_t i = 0; i + 1 < text.size(); i += 2) std::swap(text[i], text[i + 1]);
  return true;
}

bool mergeArrays(std::string& a, std::string& b, std::string& out) {
  const size_t halfA = a.size() / 2, halfB = b.size() / 2;
  out.append(a, 0, halfA);
  out.append(b, 0, halfB);
  out.append(a, halfA, std::string::npos);
  out.append(b, halfB, std::string::npos);
  return true;
}
