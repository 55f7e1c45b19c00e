#pragma once
// The temporary folder of a benchmark program that sets up its environment
// itself (HOME and the store's folders below it) instead of the tests'
// isolation: made at the start of main, removed at its end.

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A new, empty folder "/tmp/<name>-XXXXXX"; empty when none can be made.
inline std::string MakeProgramFolder(const std::string& name) {
  std::string pattern = "/tmp/" + name + "-XXXXXX";
  return mkdtemp(&pattern[0]) == nullptr ? std::string() : pattern;
}

// Removes the folder and everything below it, never following a link.
inline void RemoveProgramFolder(const std::string& folder) {
  nftw(
      folder.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}
