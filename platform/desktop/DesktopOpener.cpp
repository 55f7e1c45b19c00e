/*
 * Checks a target's form, then runs gio on it as a child process and turns the outcome into a
 * bool. Both open calls test their input first, so a malformed URL or a relative path starts no
 * process. Callers reach the opener through Current, which hands the Linux object to the service
 * slot as the default.
 */
#include "platform/desktop/DesktopOpener.h"

#include <cctype>
#include <chrono>

#include "platform/desktop/ServiceSlot.h"
#include "platform/process/ProcessRunner.h"
#include "platform/process/ToolPaths.h"

namespace platform {
namespace {

constexpr std::chrono::seconds kGioTimeLimit{30};

bool IsURL(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  // Bytes above 0x7f pass, so unescaped UTF-8 is accepted.
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

// "--" ends gio's options, so a target that starts with "-" stays a target.
bool GioOpen(const std::string& target) {
  ProcessOptions options;
  options.timeLimit = kGioTimeLimit;
  return RunProcess(GioPath(), {"open", "--", target}, options).succeeded();
}

class LinuxDesktopOpener : public DesktopOpener {
 public:
  bool OpenURL(const std::string& url) override { return IsURL(url) && GioOpen(url); }
  bool OpenFolder(const std::string& path) override {
    return !path.empty() && path[0] == '/' && GioOpen(path);
  }
};

}  // namespace

DesktopOpener& DesktopOpener::Current() {
  // Built on the first call; C++ makes that initialization thread-safe.
  static LinuxDesktopOpener onLinux;
  return ServiceSlot<DesktopOpener>::Get(onLinux);
}

void DesktopOpener::Install(DesktopOpener* opener) { ServiceSlot<DesktopOpener>::Install(opener); }

}  // namespace platform
