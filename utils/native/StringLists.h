#pragma once
// The list operation of the native layer. Any thread; no log line.

#include <string>
#include <vector>

// Appends to `target`, in their order, the texts of `source` that `target`
// does not hold yet (comparing bytes, counting texts appended by this call),
// so a text that occurs twice in `source` is appended once. True when
// `target` grew; false at once for an empty `source`.
bool mergeStringLists(std::vector<std::string>& target, std::vector<std::string>& source);
