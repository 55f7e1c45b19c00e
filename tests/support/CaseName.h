#pragma once
// The names of the rows of a test table (the name generator of
// INSTANTIATE_TEST_SUITE_P). GoogleTest accepts letters, digits and
// underscores, unique within the table; CTest and --gtest_filter find a case
// by its name, so a name is made from the row's data, never from its bytes or
// addresses, and stays the same from build to build.
//
// Pure functions: safe on any thread.

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace vorbtest {

// `text` as a name: its ASCII letters and digits kept, every other byte an
// underscore; "empty" for an empty text.
inline std::string CaseName(std::string_view text) {
  if (text.empty()) return "empty";
  std::string name;
  for (unsigned char c : text) name += (c < 0x80 && std::isalnum(c)) ? static_cast<char>(c) : '_';
  return name;
}

// For rows that share a label (an operation) and differ only in data that
// makes no name: the label, then the row's place in the table.
inline std::string CaseName(std::string_view label, std::size_t index) {
  return CaseName(label) + "_" + std::to_string(index);
}

}  // namespace vorbtest
