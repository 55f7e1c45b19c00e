#include "platform/system/OSVersion.h"

#include <sys/utsname.h>

#include <fstream>

#include "platform/settings/Settings.h"

namespace platform {
namespace {

std::string Unquote(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

std::string VersionIdFromOsRelease() {
  std::ifstream in(SettingOr(platform::settings::kOsReleaseFile));
  std::string line;
  while (std::getline(in, line)) {
    static const std::string key = "VERSION_ID=";
    if (line.compare(0, key.size(), key) == 0) return Unquote(line.substr(key.size()));
  }
  return "";
}

}  // namespace

std::string OSVersionText() {
  std::string version = VersionIdFromOsRelease();
  if (!version.empty()) return version;
  struct utsname names;
  if (uname(&names) == 0) return names.release;
  return "";
}

bool ParseVersionText(const std::string& text, long& major, long& minor, long& bugFix) {
  long parts[3] = {0, 0, 0};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') {
      if (i == 0) return false;
      break;
    }
    long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits beyond the ninth are skipped, so value stays within a 32-bit long: 99999999 still
      // takes one more and gives at most 999999999.
      if (value < 100000000) value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    parts[i] = value;
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
    } else {
      break;
    }
  }
  major = parts[0];
  minor = parts[1];
  bugFix = parts[2];
  return true;
}

}  // namespace platform
