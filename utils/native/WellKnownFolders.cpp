#include "utils/native/WellKnownFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/FileEntries.h"
#include "platform/folders/KnownFolders.h"
#include "platform/paths/MachinePaths.h"
#include "platform/paths/PathRules.h"
#include "platform/text/Utf8.h"
#include "utils/native/NativeLog.h"
#include "utils/native/UUIDString.h"
#include "utils/native/UserFolderPath.h"

namespace {

using platform::FolderDomain;
using platform::FolderKind;

// Starts and ends with a slash: it is appended straight to a folder name, and each candidate built
// with it ends in a slash.
inline constexpr char kMivraSuffix[] = "/Zorvan/VORB/Mivra/";

}  // namespace

bool utilGetUserAppDataFolder(std::string& out) {
  std::string path;
  int error =
      platform::FindFolder(FolderDomain::kUser, FolderKind::kApplicationSupport, true, path);
  if (error != 0) {
    Logger::getInstance()->logWarn(
        kNativeUtilsTag,
        "Failed in finding location information  in utilGetUserAppDataFolder error:%d", error);
    return false;
  }
  if (!platform::IsValidUtf8(path)) {
    Logger::getInstance()->logWarn(kNativeUtilsTag,
                                   "Error in allocating memory in utilGetUserAppDataFolder");
    return false;
  }
  out = path;
  return true;
}

bool utilGetSystemApplicationSupportFolderPath(std::string& out) {
  std::string path;
  int error =
      platform::FindFolder(FolderDomain::kSystem, FolderKind::kApplicationSupport, true, path);
  if (error != 0) {
    Logger::getInstance()->logWarn(kNativeUtilsTag,
                                   "Failed in finding location information in "
                                   "utilGetSystemApplicationSupportFolderPath error:%d",
                                   error);
    return false;
  }
  if (!platform::IsValidUtf8(path)) {
    Logger::getInstance()->logWarn(
        kNativeUtilsTag, "Error in allocating memory in utilGetSystemApplicationSupportFolderPath");
    return false;
  }
  out = path;
  return true;
}

bool utilGetKDLPath(std::string& out) {
  std::string path;
  if (platform::FindFolder(FolderDomain::kLocal, FolderKind::kApplicationSupport, true, path) !=
      0) {
    out.clear();
    return true;
  }
  out = path + "/Zorvan";
  return true;
}

bool utilGetTVQInstallPath(std::string& out) {
  std::string path;
  int error = platform::FindFolder(FolderDomain::kLocal, FolderKind::kUtilities, true, path);
  if (error != 0) {
    Logger::getInstance()->logFatal(
        kNativeUtilsTag,
        "Error creating Application-Utilities install path for Mivra, Error Code: %d", error);
    return false;
  }
  if (!platform::IsValidUtf8(path)) {
    Logger::getInstance()->logFatal(
        kNativeUtilsTag, "Error converting Application-Utilities path as C string to string");
    return false;
  }
  out = path + "/Trellis/";
  return true;
}

bool utilGetApplicationsPath(std::string& out) {
  std::string path;
  if (platform::FindFolder(FolderDomain::kLocal, FolderKind::kApplications, true, path) != 0)
    path.clear();
  out = path;
  return true;
}

bool utilIsCreatableWritablePath(const char* path, std::string& existing) {
  if (path == nullptr || path[0] == '\0') return false;
  std::string candidate = platform::ExpandingTildeInPath(path);
  // Climbs one component at a time: if only /home/u exists, /home/u/a/b is tried, then /home/u/a,
  // and /home/u is the one whose rights are checked.
  while (!platform::EntryStatus(candidate)) {
    std::string parent = platform::DeletingLastPathComponent(candidate);
    // An empty parent, or one equal to its child, means there is nothing further up. Without this
    // test the loop might not end.
    if (parent.empty() || parent == candidate) return false;
    candidate = parent;
  }
  // Creating an entry in a folder takes write and search permission; read permission is demanded
  // as well.
  if (platform::CheckAccess(candidate, R_OK | W_OK | X_OK) != 0) return false;
  existing = candidate;
  return true;
}

bool utilGetUSFPath(std::string& out) {
  std::string home;
  // The result is ignored because this call returns true even when it finds no home; the next
  // check deals with an empty one.
  utilGetUserFolderPath(home);
  bool homeUsable = platform::IsUsableBaseFolder(home);
  std::string firstUuid, secondUuid;
  utilGetUUIDString(firstUuid);
  utilGetUUIDString(secondUuid);
  // The order of the entries is the order of preference. All four texts are built even when the
  // home is unusable, so `onHome` must mark each one that depends on it.
  const struct {
    bool onHome;
    std::string path;
  } candidates[] = {
      {true, platform::CleanPath(home) + "/Applications" + kMivraSuffix},
      {true, platform::CleanPath(home) + "/Library/Application Support" + kMivraSuffix},
      {false, platform::MachinePath("/tmp") + "/" + firstUuid + kMivraSuffix},
      {true, platform::CleanPath(home) + "/" + secondUuid + kMivraSuffix},
  };
  for (const auto& candidate : candidates) {
    if (candidate.onHome && !homeUsable) continue;
    std::string existing;
    if (utilIsCreatableWritablePath(candidate.path.c_str(), existing)) {
      // The caller gets the full candidate, not the existing ancestor, so the folder may still
      // have to be made. A UUID candidate differs from call to call, so a caller that needs the
      // same folder again must keep the result.
      out = candidate.path;
      return true;
    }
  }
  return false;
}

bool utilGetUSfPathFromMivraPath(const std::string& path, std::string& out) {
  out = platform::DeletingLastPathComponent(path);
  return true;
}
