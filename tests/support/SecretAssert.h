#pragma once
// SameSecret: compares two secrets without showing either. A failure says
// only that they differ and their lengths, so no test output holds a
// password. FilesHolding finds a secret written anywhere below a folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace vorbtest {

inline ::testing::AssertionResult SameSecret(const std::string& expected,
                                             const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the secret differs (" << expected.size()
                                       << " bytes expected, " << actual.size() << " bytes found)";
}

inline ::testing::AssertionResult SameSecret(const std::vector<uint8_t>& expected,
                                             const std::vector<uint8_t>& actual) {
  return SameSecret(std::string(expected.begin(), expected.end()),
                    std::string(actual.begin(), actual.end()));
}

// The regular files below `folder` (links not followed) whose bytes hold `secret`.
inline std::vector<std::string> FilesHolding(const std::string& folder, const std::string& secret) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.find(secret) != std::string::npos) found.push_back(it->path().string());
  }
  return found;
}

}  // namespace vorbtest
