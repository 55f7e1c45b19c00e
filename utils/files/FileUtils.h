#pragma once
// Static operations on POSIX paths, files, folders and volumes.
//
// Paths are UTF-8 texts with "/" as separator. Results are true on success;
// a failed operation leaves its out-arguments as they were unless its comment
// says otherwise. The `logger` arguments are the operation's own logger of the
// utility log chain (utils/logging/UtilityLog.h: a vorb::Logger* or null);
// lines carry the class name "FileUtils". Operations that never log accept the
// logger and ignore it, and so do the flags documented as having no effect.
//
// No state: every operation may run on any thread. Like any POSIX caller they
// race with other processes on the file system.

#include <cstdint>
#include <string>
#include <vector>

#include "utils/strings/StringUtils.h"

namespace VORBUtils {

class FileUtils {
 public:
  FileUtils() = delete;

  // The standard folders of GetDirectoryPath. The numbers are the interface;
  // 1, 4 to 8, 11 and 14 name no folder.
  enum PathType {
    kLocalApplications = 0,
    kLocalApplicationSupport = 2,
    kLocalApplicationSupportToo = 3,
    kUserHome = 9,
    kConsoleUserDocuments = 10,
    kConsoleUserApplicationSupport = 12,
    kLocalSharedUserData = 13,
    kTemporary = 15,
    kMainBundle = 16,
    kMainBundleFolder = 17,
    kLocalZorvan = 18,
    kConsoleUserZorvan = 19,
    kSharedUserDataZorvan = 20,
    kLocalVORB = 21,
    kConsoleUserVORB = 22,
    kSharedUserDataVORB = 23,
    kLocalTrellis = 24,
    kLocalMivra = 25,
    kConsoleUserMivra = 26,
    kLocalTVQRefs = 27,
    kLocalWRMRefs = 28,
    kLocalDesktopCommon = 29,
    kLocalSkyloft = 30,
    kLocalPreferences = 31,
    kUserLogs = 32,
  };

  // --- Paths -----------------------------------------------------------------

  // Appends component with exactly one "/" between: "a"+"b", "a/"+"b",
  // "a"+"/b" and "a/"+"//b" all give "a/b"; "a"+"/" gives "a/". False, and
  // path unchanged, when either is empty. Never logs.
  static bool AppendPath(std::string& path, const std::string& component, void* logger);

  // Removes every trailing "/" ("/" becomes ""). False for an empty path.
  static bool RemoveSeparatorAtEnd(std::string& path);

  // Replaces path by its POSIX dirname ("/a" -> "/", "a" -> ".", "a/b/" -> "a").
  // False for an empty path.
  static bool GetParentDirectory(std::string& path);

  // name = the text after the last "/" (empty when path ends with "/"); a path
  // without "/" leaves name as it was. Always true. Never logs.
  static bool GetFileNameFromPath(const std::string& path, std::string& name, void* logger);

  // Every backslash becomes "/", then the path is put in standard form
  // (platform::StandardizingPath). Always true.
  static bool ConvertPathToOSPath(std::string& path);

  // absolute = the real path of an existing item (links, "." and ".."
  // resolved). Otherwise absolute = path and false.
  static bool getAbsoluteFilePath(const std::string& path, std::string& absolute);

  // --- Tests and sizes -------------------------------------------------------

  // A file or a folder exists at path (links are followed). Never logs.
  static bool PathExists(const std::string& path, void* logger);
  // The same; isDirectory tells whether it is a folder (false when missing).
  static bool PathExists(const std::string& path, bool& isDirectory, void* logger);

  // A readable folder with no entries, or with ".DS_Store" as its only entry.
  static bool isDirectoryEmpty(const std::string& path);

  // The path lies on a network file system (by the type of its mount).
  static bool isPathANetworkDrive(const std::string& path);

  // Size of the item itself (a link is not followed). size is set to 0 first.
  static bool GetFileSize(const std::string& path, uint64_t& size);

  // name = the name of the volume that holds path (the last component of its
  // mount point, "/" for the root file system).
  static bool GetVolumeNameOfPath(const std::string& path, std::string& name, void* logger);

  // mountPoint = the mount point of the absolute path, or of its nearest
  // existing ancestor when the path does not exist yet. False for an empty or
  // relative path.
  static bool getVolumeMountPoint(const std::string& path, std::string& mountPoint);

  // --- Folders ---------------------------------------------------------------

  // Makes the folder and its missing parents with mode 0775 (less the umask).
  // True when a folder is already there, false when something else is. With
  // inheritOwner every new folder gets exactly 0775 and, unless its parent is
  // a symbolic link, the parent's owner and group. Never logs.
  static bool CreateDirectoryAtPath(const std::string& path, bool inheritOwner, void* logger);

  // Removes the item at path with everything below it; links are removed, never
  // followed. Unless recursive, a folder with any entry is left alone (false,
  // no line). With logSuccess a removal is logged at level 30. `text` and
  // `flag` have no effect.
  static bool DeleteDirectoryAtPath(const std::string& path, std::string& text, bool recursive,
                                    bool flag, void* logger, bool logSuccess);

  // Copies a folder with the "ditto" tool ("--noqtn", source, destination;
  // a path that starts with "-" is given as "./-..."); true when the tool ends
  // with status 0. False when the tool is missing or
  // source is not a folder. `flag` has no effect.
  static bool utilCopySrcFolderToDstFolder(const std::string& source,
                                           const std::string& destination, bool flag);

  // Appends the full path of every entry below folder, depth first (a folder
  // before its contents; the order within a folder is the file system's).
  // Unless recursive, only the top level's non-folders are appended. Links
  // are listed, never entered.
  // Always true (a missing folder adds nothing). Never logs.
  static bool GetFilePathsAtPath(const std::string& folder, std::vector<std::string>& paths,
                                 bool recursive, void* logger);

  // Like GetFilePathsAtPath, keeping the entries whose path relative to folder
  // is longer than the suffix and ends with it, case-sensitively. The suffix is
  // extension with a leading "." added when missing. In recursive mode folders
  // are kept by the same rule. Always true. Never logs.
  static bool GetFilePathsWithExtensionAtPath(const std::string& folder,
                                              const std::string& extension,
                                              std::vector<std::string>& paths, bool recursive,
                                              void* logger);

  // Set or clear the folder's hidden flag. True for any existing folder, also
  // where the file system has no such flag.
  static bool HideDirectoryAtPath(const std::string& path, void* logger);
  static bool UnHideDirectoryAtPath(const std::string& path, void* logger);

  // Asks the desktop to show the folder (platform/desktop/DesktopOpener.h) and
  // ignores its answer. False only when path is not an existing folder.
  static bool OpenDirectoryAtPath(const std::string& path, void* logger);

  // --- Files -----------------------------------------------------------------

  // POSIX rename. `flag` has no effect.
  static bool RenamePathToPath(const std::string& from, const std::string& to, bool flag,
                               void* logger);

  // Writes content to a new file beside path and moves it into place, so that
  // readers see the old file or the whole new one. Never logs.
  static bool CreateFileWithContentAtPath(const std::string& path, const std::string& content,
                                          void* logger);

  // content = the whole file as UTF-8 text; a file that is not UTF-8 is read as
  // UTF-16 (byte-order mark honoured, big-endian without one). False when the
  // file is missing or unreadable, or is neither. Never logs.
  static bool LoadContentOfFileAtPath(const std::string& path, std::string& content, void* logger);

  // content = the first min(size, maxBytes) bytes of the file. content is
  // emptied first; false when the file cannot be opened (or is a folder). An
  // empty file gives no bytes and true. Never logs.
  static bool LoadContentOfFileAtPath(const std::string& path, unsigned long maxBytes,
                                      std::vector<char>& content, void* logger);

  // Removes a file or an empty folder; nothing at path counts as removed.
  // `flag` has no effect. Never logs.
  static bool DeleteFileAtPath(const std::string& path, bool flag, void* logger);

  // Copies a file or a folder with everything below it (links copied as
  // links, modes kept), creating destination's folder first. Fails when
  // destination exists, unless overwrite is set and source is not a folder:
  // then destination is deleted first; fails as well for a folder whose
  // destination lies inside it. The flags have no effect.
  static bool CopyFileFromSourceToDestination(const std::string& source,
                                              const std::string& destination, bool overwrite,
                                              bool flag1, bool flag2, void* logger);

  // chmod of the item itself: false for a symbolic link, whose target is
  // left alone.
  static bool SetMode(const std::string& path, int mode);

  // Does nothing; true.
  static bool FlushFileBuffers(const std::string& path);

  // --- Standard folders -------------------------------------------------------

  // path = the folder of that type (platform/folders/KnownFolders.h; a
  // looked-up folder is made when missing). The console user's folders are
  // looked up in that user's home. Values 0, 2, 3 and 31 answer the lookup's
  // result; for the other looked-up values a failed lookup leaves path as it
  // was, the suffix is appended to that, and the answer is true. Value 15 is
  // "/tmp" below the root prefix; 16 the host program's bundle (its own path
  // when it is a plain executable), 17 the folder holding 16; 32 is
  // <home>/Library/Logs, both levels made 0700 when missing (an existing
  // folder is taken, anything else there fails). Values without a folder:
  // false, path unchanged. The logger has no effect.
  static bool GetDirectoryPath(PathType type, std::string& path, void* logger);

  // --- Disk images, bundles, library versions ---------------------------------
  // The disk-image tool is the setting "hdiutil_path" (platform/process/
  // ToolPaths.h); each call runs it and waits for it on the calling thread,
  // with no time limit. A tool that cannot be started counts as one that
  // failed. Operands that start with "-" are given as "./-...".

  // Attaches the image read-only at mountPoint ("attach", image, "-noverify",
  // "-noautoopen", "-nobrowse", "-noautofsck", "-readonly", "-quiet",
  // "-mountpoint", mountPoint). When that fails, looks for the image in the
  // tool's "info -plist" listing (paths compared in standard form) and takes
  // the first mount point listed for it. actualMountPoint is "" after a
  // failed attach unless a mount point is found. mountedHere is written only
  // when the attach succeeded (true) or the listing gave a mount point
  // (false). True when actualMountPoint is not empty: an empty mountPoint
  // goes to the tool as it is, and its successful attach answers false.
  // `flag` has no effect.
  static bool MountDmgAtPath(const std::string& imagePath, std::string& mountPoint,
                             std::string& actualMountPoint, bool flag, bool& mountedHere,
                             void* logger);
  // Detaches the image mounted at mountPoint ("detach", mountPoint, "-quiet").
  static bool UnmountDmgAtPath(const std::string& mountPoint, void* logger);

  // executablePath = <bundle>/Contents/MacOS/<name>, where name is the
  // "CFBundleExecutable" text of <bundle>/Contents/Info.plist: a plain file
  // name of an existing file. Otherwise false and executablePath unchanged.
  // Never logs.
  static bool GetBundleExecutablePath(const std::string& bundlePath, std::string& executablePath);

  // Reads the "CFBundleVersion" of the property list embedded in a 32-bit
  // Mach-O library (section "__info_plist" of segment "__TEXT") into version;
  // components the text does not give keep their values. Any other file
  // (64-bit, universal, ELF) has no version.
  static bool GetDynamicLibraryVersion(const std::string& libraryPath,
                                       StringUtils::PackageVersion& version, void* logger);
};

}  // namespace VORBUtils
