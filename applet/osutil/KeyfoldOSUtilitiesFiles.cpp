// KeyfoldOSUtilities: files and folders, the user's folders, texts and pools.
#include <sys/stat.h>

#include "applet/osutil/KeyfoldOSUtilities.h"
#include "platform/files/FileTree.h"
#include "platform/folders/KnownFolders.h"
#include "platform/paths/MachinePaths.h"
#include "platform/paths/PathRules.h"
#include "platform/users/Users.h"
#include "utils/native/ApplicationInfo.h"
#include "utils/native/PathExistence.h"
#include "utils/native/WellKnownFolders.h"

namespace {

// New folders get every permission the umask leaves.
constexpr mode_t kDefaultFolderMode = 0777;

bool SomethingAt(const std::string& path) {
  return utilFileExitsAtPath(path) || utilFolderExitsAtPath(path);
}

std::string MachineTemporaryFolder() { return platform::MachinePath("/tmp"); }

// The result of utilGetUUIDString can be ignored because that function has no failing path. Each
// call yields a fresh identifier, so a caller that needs the same name twice must keep the text.
std::string NewIdentifier() {
  std::string identifier;
  KeyfoldOSUtilities::utilGetUUIDString(identifier);
  return identifier;
}

bool LocalUtilitiesFolder(std::string& out) {
  return platform::FindFolder(platform::FolderDomain::kLocal, platform::FolderKind::kUtilities,
                              true, out) == 0;
}

}  // namespace

bool KeyfoldOSUtilities::isFilePresent(const char* path) {
  return path != nullptr && SomethingAt(path);
}

bool KeyfoldOSUtilities::utilDeleteFile(const std::string& path, unsigned& errorCode, bool) {
  if (path.empty()) {
    // The negative code wraps in the unsigned slot: with 32 bits it reads 4294967216. Since the
    // result is true here, only errorCode tells an empty path from a real deletion; the other true
    // results leave errorCode untouched.
    errorCode = static_cast<unsigned>(-80);
    return true;
  }
  // Nothing to delete counts as success. The check follows links, so a link whose target is gone
  // also ends here and stays in place.
  if (!SomethingAt(path)) return true;
  int error = platform::RemoveTree(path);
  if (error == 0) return true;
  errorCode = static_cast<unsigned>(error);
  return false;
}

bool KeyfoldOSUtilities::utilDeleteFolder(const std::string& path, bool) {
  // Unlike utilDeleteFile there is no existence check first, so the answer for a missing path is
  // whatever RemoveTree reports.
  return !path.empty() && platform::RemoveTree(path) == 0;
}

bool KeyfoldOSUtilities::utilDeleteFolderContents(std::string& path, bool) {
  // The folder itself is removed and made anew, so its former mode and attributes are not kept. If
  // the removal fails nothing is created; if the creation fails the old content is already gone.
  if (path.empty() || platform::RemoveTree(path) != 0) return false;
  return platform::MakeFolderPath(path, kDefaultFolderMode) == 0;
}

bool KeyfoldOSUtilities::utilCreateDirectoryPath(std::string& path) {
  return platform::MakeFolderPath(path, kDefaultFolderMode) == 0;
}

bool KeyfoldOSUtilities::utilCopyApp(std::string& src, std::string dst, bool keepExisting) {
  if (src.empty() || dst.empty() || !utilFolderExitsAtPath(src)) return false;
  if (utilFolderExitsAtPath(dst)) {
    if (keepExisting) return false;
    // Only an existing folder takes the replacing route, which keeps the old folder until the copy
    // is complete. A plain file at dst falls through to CopyTree below, which refuses an occupied
    // path.
    return platform::ReplaceWithCopy(src, dst) == 0;
  }
  return platform::CopyTree(src, dst) == 0;
}

bool KeyfoldOSUtilities::utilCopySrcFolderToDestFolder(std::string& src, std::string dst) {
  if (src.empty() || dst.empty()) return false;
  return platform::CopyTree(src, dst) == 0;
}

bool KeyfoldOSUtilities::utilIsCreatableWritablePath(const char* path, std::string& existing) {
  // The leading :: selects the native function; without it the name would resolve to this member
  // and the call would recurse without end.
  return ::utilIsCreatableWritablePath(path, existing);
}

bool KeyfoldOSUtilities::utilGetTempPath(std::string& out) {
  out = MachineTemporaryFolder() + "/";
  return true;
}

bool KeyfoldOSUtilities::utilCreateAndGetTempFolderPath(std::string& out) {
  // Built in a local text and handed over only after the folder exists, so a failure leaves the
  // caller's text as it was.
  std::string path = MachineTemporaryFolder() + "/" + NewIdentifier();
  if (platform::MakeFolderPath(path, kDefaultFolderMode) != 0) return false;
  out = path;
  return true;
}

bool KeyfoldOSUtilities::util_getUserFolderPath(std::string& out) {
  std::string home = platform::EffectiveUserHome();
  if (home.empty()) return false;
  out = home;
  return true;
}

bool KeyfoldOSUtilities::utilGetUserFolderPath(std::string& out) {
  std::string home = platform::ConsoleUserHome();
  if (home.empty()) return false;
  out = home;
  return true;
}

bool KeyfoldOSUtilities::utilGetUserFolderPathNew(std::string& out) {
  // Asks for the console account itself instead of ConsoleUserHome, so there is no fallback to the
  // effective user: nobody at the console means false.
  std::optional<platform::UserAccount> console = platform::ConsoleUser();
  if (!console || console->home.empty()) return false;
  out = console->home;
  return true;
}

bool KeyfoldOSUtilities::utilGetUserAppDataPath(std::string& out) {
  std::string home;
  if (!utilGetUserFolderPath(home)) return false;
  // The order is the order of preference. Both identifiers are generated up front, even when the
  // first candidate is taken.
  const std::string candidates[] = {
      home + "/Applications",
      home + "/Library/Application Support",
      MachineTemporaryFolder() + "/" + NewIdentifier(),
      home + "/" + NewIdentifier(),
  };
  for (const std::string& candidate : candidates) {
    std::string existing;
    if (utilIsCreatableWritablePath(candidate.c_str(), existing)) {
      // Returns the candidate, not the nearest existing path found by the check. With home
      // "/home/u" and no Applications folder there, a writable "/home/u" is enough to pass, and
      // the result is "/home/u/Applications", which the caller still has to create.
      out = candidate;
      return true;
    }
  }
  return false;
}

bool KeyfoldOSUtilities::utilGetTvqKDLPath(std::string& out) {
  std::string utilities;
  if (!LocalUtilitiesFolder(utilities)) return false;
  out = utilities + "/Trellis";
  return true;
}

bool KeyfoldOSUtilities::utilGetSlfxKDLPath(std::string& out) {
  std::string utilities;
  if (!LocalUtilitiesFolder(utilities)) return false;
  out = utilities + "/Zorvan Skyloft";
  return true;
}

// The :: is needed here too, to reach the native function instead of this member.
bool KeyfoldOSUtilities::utilGetSelfPath(std::string& out) { return ::utilGetSelfPath(out); }

bool KeyfoldOSUtilities::utilGetUtf8StringFromUnicodeString(const char* text, std::string& out) {
  if (text == nullptr) return false;
  out = text;
  return true;
}

bool KeyfoldOSUtilities::utilGetOSStringFromUTF8String(const char* text, std::string& out) {
  return utilGetUtf8StringFromUnicodeString(text, out);
}

void* KeyfoldOSUtilities::utilGetPool() {
  // Static storage keeps the address valid after the return. Every call hands out the same
  // pointer, so it must not be freed or used to tell scopes apart.
  static char token;
  return &token;
}

void KeyfoldOSUtilities::utilReleasePool(void*) {}
