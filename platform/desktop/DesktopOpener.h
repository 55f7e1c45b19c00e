#pragma once
// DesktopOpener: asks the desktop to open a URL with the user's default
// handler, or a folder in the file browser.
//
// On Linux: `gio open -- <target>` (the tool's path is the "gio_path" setting,
// platform/process/ToolPaths.h), run with an argument vector and waited for up
// to 30 seconds; the answer is whether gio accepted the target (exit status
// 0). Without gio, or without a desktop session, the answer is false. Tests
// install a fake, or point the setting at a program of their own.
//
// Thread-safe; each call waits on the calling thread.

#include <string>

namespace platform {

class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;

  // False at once for a text that is not a URL: it must start with a scheme
  // (a letter, then letters, digits, "+", "-" or "."; then ":") and hold no
  // blank or control character.
  virtual bool OpenURL(const std::string& url) = 0;
  // False at once for a path that is not absolute.
  virtual bool OpenFolder(const std::string& path) = 0;

  static DesktopOpener& Current();
  static void Install(DesktopOpener* opener);  // null: the Linux one
};

}  // namespace platform
