// FileUtils: standard folders.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/FileEntries.h"
#include "platform/folders/KnownFolders.h"
#include "platform/paths/MachinePaths.h"
#include "platform/paths/PathRules.h"
#include "platform/system/Executable.h"
#include "platform/users/Users.h"
#include "utils/files/FileUtils.h"

namespace VORBUtils {
namespace {

using platform::FolderDomain;
using platform::FolderKind;

// path = the folder, made when missing; path unchanged and false otherwise.
bool FindLocal(FolderKind kind, std::string& path) {
  return platform::FindFolder(FolderDomain::kLocal, kind, true, path) == 0;
}

// The console user's folder, looked up in that user's own home (the
// effective user's when nobody or the effective user is at the console).
bool FindConsoleUsers(FolderKind kind, std::string& path) {
  const auto console = platform::ConsoleUser();
  if (!console || console->uid == geteuid())
    return platform::FindFolder(FolderDomain::kUser, kind, true, path) == 0;
  return platform::FindUserFolder(*console, kind, true, path) == 0;
}

// The host program's bundle: the executable itself when its bundle is just
// the folder that holds it.
std::string MainBundlePath() {
  const std::string executable = platform::ExecutablePath();
  const std::string bundle =
      platform::StandardizingPath(platform::BundlePathOfExecutable(executable));
  if (platform::StandardizingPath(platform::DeletingLastPathComponent(executable)) == bundle)
    return executable;
  return bundle;
}

// mkdir that takes an existing folder, and only a folder.
bool MakeOrTakeFolder(const std::string& path) {
  int error = platform::MakeFolder(path, 0700);
  if (error == 0) return true;
  if (error != EEXIST) return false;
  std::optional<struct stat> info = platform::TargetStatus(path);
  return info && S_ISDIR(info->st_mode);
}

}  // namespace

bool FileUtils::GetDirectoryPath(PathType type, std::string& path, void* /*logger*/) {
  // The looked-up base of the suffixed values; a failed lookup keeps path.
  auto local = [&path](FolderKind kind, const char* suffix) {
    FindLocal(kind, path);
    path += suffix;
    return true;
  };
  auto console = [&path](FolderKind kind, const char* suffix) {
    FindConsoleUsers(kind, path);
    path += suffix;
    return true;
  };
  switch (static_cast<int>(type)) {
    case kLocalApplications:
      return FindLocal(FolderKind::kApplications, path);
    case kLocalApplicationSupport:
    case kLocalApplicationSupportToo:
      return FindLocal(FolderKind::kApplicationSupport, path);
    case kUserHome:
      path = platform::EffectiveUserHome();
      return true;
    case kConsoleUserDocuments:
      return console(FolderKind::kDocuments, "");
    case kConsoleUserApplicationSupport:
      return console(FolderKind::kApplicationSupport, "");
    case kLocalSharedUserData:
      return local(FolderKind::kSharedUserData, "");
    case kTemporary:
      path = platform::MachinePath("/tmp");
      return true;
    case kMainBundle:
      path = MainBundlePath();
      return true;
    case kMainBundleFolder:
      path = platform::DeletingLastPathComponent(MainBundlePath());
      return true;
    case kLocalZorvan:
      return local(FolderKind::kApplicationSupport, "/Zorvan");
    case kConsoleUserZorvan:
      return console(FolderKind::kApplicationSupport, "/Zorvan");
    case kSharedUserDataZorvan:
      return local(FolderKind::kSharedUserData, "/Zorvan");
    case kLocalVORB:
      return local(FolderKind::kApplicationSupport, "/Zorvan/VORB");
    case kConsoleUserVORB:
      return console(FolderKind::kApplicationSupport, "/Zorvan/VORB");
    case kSharedUserDataVORB:
      return local(FolderKind::kSharedUserData, "/Zorvan/VORB");
    case kLocalTrellis:
      return local(FolderKind::kUtilities, "/Trellis/");
    case kLocalMivra:
      return local(FolderKind::kApplicationSupport, "/Zorvan/VORB/Mivra");
    case kConsoleUserMivra:
      return console(FolderKind::kApplicationSupport, "/Zorvan/VORB/Mivra");
    case kLocalTVQRefs:
      return local(FolderKind::kApplicationSupport, "/Zorvan/Trellis/TVQRefs");
    case kLocalWRMRefs:
      return local(FolderKind::kApplicationSupport, "/Zorvan/WRMRefs");
    case kLocalDesktopCommon:
      return local(FolderKind::kApplicationSupport, "/Zorvan/Zorvan Desktop Common");
    case kLocalSkyloft:
      return local(FolderKind::kUtilities, "/Zorvan Skyloft/");
    case kLocalPreferences:
      return FindLocal(FolderKind::kPreferences, path);
    case kUserLogs: {
      const std::string home = platform::EffectiveUserHome();
      // No log folder is made at the root or below a relative home.
      if (!platform::IsUsableBaseFolder(home)) return false;
      const std::string library = platform::CleanPath(home) + "/Library";
      if (!MakeOrTakeFolder(library) || !MakeOrTakeFolder(library + "/Logs")) return false;
      path = library + "/Logs";
      return true;
    }
    default:
      return false;
  }
}

}  // namespace VORBUtils
