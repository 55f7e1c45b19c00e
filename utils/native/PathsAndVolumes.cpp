#include "utils/native/PathsAndVolumes.h"

#include <cerrno>
#include <climits>

#include "platform/paths/PathRules.h"
#include "platform/text/Utf8.h"
#include "platform/volumes/Volumes.h"
#include "utils/native/NativeLog.h"

bool utilRemoveFileSpec(std::string& path) {
  if (!platform::IsValidUtf8(path)) return false;
  path = platform::DeletingLastPathComponent(path);
  return true;
}

bool utilGetFilePathBaseName(const std::string& path, std::string& out) {
  if (path.size() >= PATH_MAX) {
    Logger::getInstance()->logError(kNativeUtilsTag, "Unable to get path base name of path: '%s'",
                                    path.c_str());
    return false;
  }
  out = platform::PosixBaseName(path);
  return true;
}

// Climbs from `path` towards "/" until a lookup succeeds. If /mnt/usb exists but /mnt/usb/new does
// not, /mnt/usb/new/a.txt fails twice with ENOENT and /mnt/usb then answers.
bool util_getVolumePath(const std::string& path, std::string& mountPoint) {
  if (!path.empty() && path[0] == '/') {
    std::string current = path;
    platform::MountEntry mount;
    for (;;) {
      int error = platform::MountOfPath(current, mount);
      if (error == 0) {
        mountPoint = mount.mountPoint;
        return true;
      }
      // Only these two errors can be cured by a shorter path; others, such as a denied access, end
      // the search.
      if (error != ENOENT && error != ENAMETOOLONG) break;
      std::string parent = platform::DeletingLastPathComponent(current);
      // The parent of "/" is "/" itself, so without this test a failing lookup there would loop
      // forever.
      if (parent == current) break;
      current = parent;
    }
  }
  Logger::getInstance()->logError(kNativeUtilsTag, "Error in getting ... util_getVolumePath");
  return false;
}

bool utilGetVolumeNameOfPath(const std::string& path, std::string& out) {
  if (path.empty()) {
    Logger::getInstance()->logWarn(kNativeUtilsTag, "utilGetVolumeNameOfPath empty path");
    return false;
  }
  std::string mountPoint;
  if (!util_getVolumePath(path, mountPoint)) {
    Logger::getInstance()->logWarn(kNativeUtilsTag,
                                   "utilGetVolumeNameOfPath failed to get volume path.");
    return false;
  }
  out = platform::VolumeNameOfMountPoint(mountPoint);
  return true;
}

bool utilIsDriveCaseSensitive(std::string path, bool& caseSensitive) {
  platform::MountEntry mount;
  if (platform::MountOfPath(path, mount) != 0) return false;
  caseSensitive = platform::IsCaseSensitiveFileSystemType(mount.fileSystemType);
  return true;
}
