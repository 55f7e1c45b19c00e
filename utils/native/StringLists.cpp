/*
 * Merges in one pass, using a hash set instead of scanning the target for each text.
 */
#include "utils/native/StringLists.h"

#include <unordered_set>

bool mergeStringLists(std::vector<std::string>& target, std::vector<std::string>& source) {
  if (source.empty()) return false;
  size_t before = target.size();
  // When both arguments are the same list, the set already holds its texts, so the loop appends
  // nothing to the list it walks.
  std::unordered_set<std::string> held(target.begin(), target.end());
  for (const std::string& text : source)
    if (held.insert(text).second) target.push_back(text);
  return target.size() > before;
}
