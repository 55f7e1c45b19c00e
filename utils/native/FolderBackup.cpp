#include "utils/native/FolderBackup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/files/FileEntries.h"
#include "platform/paths/PathRules.h"
#include "platform/settings/Settings.h"
#include "platform/users/Users.h"
#include "utils/native/DirectoryOperations.h"
#include "utils/native/NativeLog.h"
#include "utils/native/PathExistence.h"

namespace {

// The backup shares the original's parent, so moving a folder aside only changes its name there.
// For /Name the parent is "/" and the result //.Name_bkp, which Linux resolves like /.Name_bkp.
std::string BackupFolderOf(const std::string& path) {
  std::string parent = platform::DeletingLastPathComponent(path);
  if (parent.empty()) parent = ".";
  return parent + "/." + platform::LastPathComponent(path) + "_bkp";
}

}  // namespace

bool util_renameFolderToFolder(const std::string& from, const std::string& to) {
  if (utilPathExists(to)) {
    Logger::getInstance()->logInfo(
        kNativeUtilsTag, "NOTE trying to backup ... backup already exists. trying to remove...");
    if (!utilDeleteFolder(to)) {
      Logger::getInstance()->logError(kNativeUtilsTag, "Failed to delete the backup file: %s",
                                      to.c_str());
      return false;
    }
  }
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  int error = errno;
  Logger::getInstance()->logFatal(
      kNativeUtilsTag, "Failed to rename Error code (%d:%s) the directory from %s to %s.", error,
      platform::ErrorText(error).c_str(), from.c_str(), to.c_str());
  return false;
}

bool utilBackupFolderIfExits(const std::string& path, std::string& backupPath, bool) {
  if (!utilPathExists(path)) {
    backupPath = "";
    Logger::getInstance()->logInfo(
        kNativeUtilsTag, "NOTE trying to backup ... Source path does not exits. So Success.");
    return true;
  }
  std::string backup = BackupFolderOf(path);
  if (utilPathExists(backup)) {
    Logger::getInstance()->logWarn(
        kNativeUtilsTag,
        "Tring to backup folder, old backup folder already exits, trying to delete folder %s.",
        backup.c_str());
    if (!utilDeleteFolder(backup))
      Logger::getInstance()->logWarn(kNativeUtilsTag, "Failed to delete backup folder %s.",
                                     backup.c_str());
  }
  if (!util_renameFolderToFolder(path, backup)) {
    Logger::getInstance()->logFatal(kNativeUtilsTag, "Error Failed to rename the directory.");
    return false;
  }
  backupPath = backup;
  return true;
}

bool utilRestoreFolder(const std::string& from, const std::string& to) {
  return util_renameFolderToFolder(from, to);
}

bool utilCreateSymlinkFromPathToPath(const std::string& target, const std::string& linkPath) {
  std::string parent = platform::DeletingLastPathComponent(linkPath);
  if (!utilFolderExitsAtPath(parent)) {
    std::optional<gid_t> admins =
        platform::LookupGroup(platform::SettingOr(platform::settings::kAdminGroup));
    if (!admins || !utilCreateDirectoryPathWithAttributes(parent.c_str(), 0, *admins, 0775)) {
      Logger::getInstance()->logError(kNativeUtilsTag, "Error creating directory %s",
                                      parent.c_str());
      return false;
    }
  }
  std::string link = platform::DeletingPathExtension(linkPath);
  std::string backup;
  if (!utilBackupFolderIfExits(link, backup)) {
    Logger::getInstance()->logError(kNativeUtilsTag, "Failed in backing up folder %s to folder %s",
                                    link.c_str(), backup.c_str());
    return false;
  }
  Logger::getInstance()->logInfo(kNativeUtilsTag, "Creating symbolic link of %s to folder %s",
                                 target.c_str(), link.c_str());
  if (int error = platform::MakeLink(target, link)) {
    Logger::getInstance()->logError(
        kNativeUtilsTag,
        "Error Creating symbolic link for path (%s) to path (%s), Errorno: %d, error msg: %s",
        target.c_str(), link.c_str(), error, platform::ErrorText(error).c_str());
    if (!backup.empty() && !util_renameFolderToFolder(backup, link))
      Logger::getInstance()->logError(kNativeUtilsTag,
                                      "Error in restoring backedup folder %s to %s", backup.c_str(),
                                      link.c_str());
    return false;
  }
  if (!backup.empty() && !utilDeleteFolder(backup))
    Logger::getInstance()->logError(kNativeUtilsTag, "Could not delete the backedup folder %s",
                                    backup.c_str());
  return true;
}
