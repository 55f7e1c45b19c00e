// FileUtils: disk images, bundle executables and library versions.
#include <sys/stat.h>

#include <memory>

#include "platform/files/FileEntries.h"
#include "platform/files/MappedFile.h"
#include "platform/paths/PathRules.h"
#include "platform/process/ToolPaths.h"
#include "utils/files/DiskImageTool.h"
#include "utils/files/FileUtils.h"
#include "utils/files/MachOImage.h"
#include "utils/logging/LogLevel.h"
#include "utils/logging/UtilityLog.h"
#include "utils/xml/PropertyList.h"

namespace VORBUtils {
namespace {

constexpr const char* kClassName = "FileUtils";

}  // namespace

bool FileUtils::MountDmgAtPath(const std::string& imagePath, std::string& mountPoint,
                               std::string& actualMountPoint, bool /*flag*/, bool& mountedHere,
                               void* logger) {
  if (RunDiskImageTool({"attach", platform::ToolOperand(imagePath), "-noverify", "-noautoopen",
                        "-nobrowse", "-noautofsck", "-readonly", "-quiet", "-mountpoint",
                        platform::ToolOperand(mountPoint)})) {
    actualMountPoint = mountPoint;
    mountedHere = true;
    return !actualMountPoint.empty();
  }
  UtilityLog(logger, vorb::ERROR, kClassName,
             "NOTE Failed to mount the package dmg. checking if already mounted...");
  actualMountPoint = "";
  std::string listing;
  if (!RunDiskImageTool({"info", "-plist"}, &listing)) {
    UtilityLog(logger, vorb::ERROR, kClassName,
               "Error Failed to find the already mounted location ....");
    return false;
  }
  actualMountPoint = ListedMountPoint(listing, platform::StandardizingPath(imagePath));
  if (actualMountPoint.empty()) return false;
  mountedHere = false;
  return true;
}

bool FileUtils::UnmountDmgAtPath(const std::string& mountPoint, void* logger) {
  if (RunDiskImageTool({"detach", platform::ToolOperand(mountPoint), "-quiet"})) return true;
  UtilityLog(logger, vorb::ERROR, kClassName, "Error Failed to unmount");
  return false;
}

bool FileUtils::GetBundleExecutablePath(const std::string& bundlePath,
                                        std::string& executablePath) {
  bool isDirectory = false;
  if (bundlePath.empty() || !PathExists(bundlePath, isDirectory, nullptr) || !isDirectory)
    return false;
  std::string bundle = bundlePath;
  if (bundle != "/") RemoveSeparatorAtEnd(bundle);
  // Only a regular file is read: a FIFO would hang the call, a device might
  // never end.
  const std::string infoPath = bundle + "/Contents/Info.plist";
  std::optional<struct stat> infoStatus = platform::TargetStatus(infoPath);
  std::string text;
  PropertyList info;
  if (!infoStatus || !S_ISREG(infoStatus->st_mode) ||
      !LoadContentOfFileAtPath(infoPath, text, nullptr) || !PropertyList::Parse(text, info))
    return false;
  const std::string* name = info.findString("CFBundleExecutable");
  // A plain file name: the executable lies in Contents/MacOS itself.
  if (name == nullptr || name->empty() || *name == "." || *name == ".." ||
      name->find('/') != std::string::npos || name->find('\0') != std::string::npos)
    return false;
  const std::string path = bundle + "/Contents/MacOS/" + *name;
  std::optional<struct stat> status = platform::TargetStatus(path);
  if (!status || !S_ISREG(status->st_mode)) return false;
  executablePath = path;
  return true;
}

bool FileUtils::GetDynamicLibraryVersion(const std::string& libraryPath,
                                         StringUtils::PackageVersion& version, void* logger) {
  // Without blocking: a FIFO at the path must not hang the caller (it then
  // fails to map).
  platform::MappedFile image;
  platform::MappedFile::Step failed;
  if (image.Map(libraryPath, failed) != 0) {
    const char* text = "Error Failed map the dylib %s while getting its version";
    if (failed == platform::MappedFile::Step::kOpen) {
      text = "Error Failed open the dylib %s while getting its version";
    } else if (failed == platform::MappedFile::Step::kStatus) {
      text = "Error Failed to fstat file '%s' while getting its version";
    }
    UtilityLog(logger, vorb::ERROR, kClassName, text, libraryPath.c_str());
    return false;
  }
  bool found = false;
  {
    macho::WalkSections(image.data(), image.size(), "__TEXT", "__info_plist",
                        [&](const unsigned char* bytes, size_t size) {
                          PropertyList plist;
                          if (!PropertyList::Parse(
                                  std::string(reinterpret_cast<const char*>(bytes), size), plist) ||
                              !plist.isDictionary())
                            return macho::Visit::Continue;
                          if (const std::string* text = plist.findString("CFBundleVersion")) {
                            StringUtils::GetPackageVersionFromPackageVersionString(*text, version);
                            found = true;
                          }
                          return macho::Visit::Stop;
                        });
  }
  if (!found) {
    UtilityLog(logger, vorb::ERROR, kClassName, "Error Failed to get the dylib %s  version",
               libraryPath.c_str());
    return false;
  }
  UtilityLog(logger, vorb::INFO, kClassName, "Version for the dylib %s successfully obtained",
             libraryPath.c_str());
  return true;
}

}  // namespace VORBUtils
