#pragma once
// KeyfoldOSUtilities: the applet's own operating-system helpers, as static
// members: identifiers, protected strings and the keychain strings of stored
// credentials, files and folders, the user's folders and those shared with the
// host's companion programs, text copies, starting programs and reading the
// process table, disk images, and the screen.
//
// Every member returns true on success unless its comment says otherwise;
// texts are UTF-8. When a lookup fails, `out` is left as it was. No member
// writes a log line (not even the process starters, which share the native
// layer's starter). Machine-wide folders ("/opt", "/tmp") lie below the
// "root_prefix" setting (platform/paths/MachinePaths.h). The class keeps no
// state: any member may run on any thread.

#include <sys/types.h>

#include <string>
#include <vector>

// One record of the process table (utilGetAllProcessList): the process, its
// parent, its real user and its short command name.
struct kinfo_proc {
  pid_t pid;
  pid_t parent;
  uid_t uid;
  char name[17];
};

class KeyfoldOSUtilities {
 public:
  // --- Identifiers, protected strings, keychain strings ----------------------

  // `out` = a new identifier text: 36 characters, uppercase hexadecimal
  // digits in groups of 8, 4, 4, 4 and 12 joined by "-".
  static bool utilGetUUIDString(std::string& out);
  // Both hand `in` back unchanged.
  static bool utilGetProtectedString(const std::string& in, std::string& out);
  static bool utilGetUnProtectedString(const std::string& in, std::string& out);
  // The password of the keychain item whose service is `subDomain` and whose
  // account is `key` (applet/credentials/SecureKeychain.h). A key or
  // sub-domain that is not UTF-8 or holds a NUL byte, or a value that is not
  // UTF-8, counts as missing: the operation fails and changes nothing. A
  // value may hold any character, NUL included. Keychain failures show only
  // as false.
  // Stores `value` as the item's password, replacing an older one.
  static bool utilSaveProtectedStringInOSCred(const std::string& value, const std::string& key,
                                              const std::string& subDomain);
  // `out` = the item's password; false when there is no item or its value
  // is empty or not UTF-8.
  static bool utilGetProtectedStringInOSCred(std::string& out, const std::string& key,
                                             const std::string& subDomain);
  // True when an item was removed.
  static bool utilRemoveProtectedStringInOSCred(const std::string& key,
                                                const std::string& subDomain);

  // --- Files and folders ------------------------------------------------------

  // False for NULL; else whether anything exists at the path (links followed).
  static bool isFilePresent(const char* path);
  // Removes what stands at `path` (a folder with its content; a link itself)
  // when something exists there, links followed. A failed removal sets
  // `errorCode` to its errno value and gives false. An empty path sets
  // `errorCode` to (unsigned)-80 and gives true.
  static bool utilDeleteFile(const std::string& path, unsigned& errorCode, bool unused = false);
  // Removes whatever is at `path`; true when that succeeded.
  static bool utilDeleteFolder(const std::string& path, bool unused = false);
  // Removes the folder with its content, then makes an empty folder in its
  // place (with missing ancestors, mode 0777 less the umask); true when both
  // steps succeeded.
  static bool utilDeleteFolderContents(std::string& path, bool unused = false);
  // Makes the folder with its missing ancestors (mode 0777 less the umask);
  // true when a folder stands there afterwards.
  static bool utilCreateDirectoryPath(std::string& path);
  // Copies the folder `src` with its content and attributes to `dst`. False
  // when `src` is no folder, when a folder stands at `dst` and keepExisting
  // is set, or when a file stands at `dst`. An existing folder at `dst` is
  // replaced only by a complete copy: the copy is made beside it first, and
  // a failed copy leaves `dst` as it was.
  static bool utilCopyApp(std::string& src, std::string dst, bool keepExisting);
  // Copies `src` (file, link or folder, with content and attributes) to the
  // path `dst`; false when something exists at `dst` or the copy failed (a
  // partial copy is removed).
  static bool utilCopySrcFolderToDestFolder(std::string& src, std::string dst);
  // The native utilIsCreatableWritablePath: walks up from `path` (tilde
  // expanded) to the nearest existing path; true, `existing` = that path,
  // when it is readable, writable and searchable.
  static bool utilIsCreatableWritablePath(const char* path, std::string& existing);
  // `out` = "/tmp/" (below the root prefix, with its trailing "/"); true.
  static bool utilGetTempPath(std::string& out);
  // Makes "/tmp/" followed by a new identifier text, with missing ancestors
  // (mode 0777 less the umask); on success `out` = that path.
  static bool utilCreateAndGetTempFolderPath(std::string& out);

  // --- Folders of the user and of the companion programs ----------------------

  // `out` = the effective user's home folder.
  static bool util_getUserFolderPath(std::string& out);
  // `out` = the console user's home folder, or the effective user's when
  // nobody (or the effective user) is at the console. The console user's
  // home is read from its passwd entry; the process never switches users.
  static bool utilGetUserFolderPath(std::string& out);
  // `out` = the console user's home folder by name; false when nobody is at
  // the console or that user has no home.
  static bool utilGetUserFolderPathNew(std::string& out);
  // `out` = the first of H/Applications, H/Library/Application Support,
  // /tmp/<new identifier>, H/<new identifier> that utilIsCreatableWritablePath
  // passes, H being utilGetUserFolderPath's folder. Nothing is made.
  static bool utilGetUserAppDataPath(std::string& out);
  // `out` = the local Utilities folder (/opt, made when missing) +
  // "/Trellis"; false when that folder cannot be had.
  static bool utilGetTvqKDLPath(std::string& out);
  // `out` = the local Utilities folder + "/Zorvan Skyloft"; the same.
  static bool utilGetSlfxKDLPath(std::string& out);
  // `out` = the main bundle's path without its last component when it ends
  // with ".app", else the bundle's path; false when it is unknown.
  static bool utilGetSelfPath(std::string& out);

  // --- Texts and autorelease scopes -------------------------------------------

  // `out` = the bytes of `text` up to its NUL; false for NULL.
  static bool utilGetUtf8StringFromUnicodeString(const char* text, std::string& out);
  static bool utilGetOSStringFromUTF8String(const char* text, std::string& out);
  // Nothing here needs an autorelease scope: the handle is a non-null token
  // and releasing it does nothing.
  static void* utilGetPool();
  static void utilReleasePool(void* pool);

  // --- Processes ---------------------------------------------------------------

  // Start the program at `path` as the native utilCreateProcess does
  // (utils/native/ProcessLaunch.h), silently: in the foreground through the
  // desktop's launcher (asking for a new instance unless `newInstance` is
  // false), else directly, with `callback` run on a detached thread with the
  // process ID. False for an empty path, nothing at `path`, or a failed start.
  static bool utilCreateProcess(const std::string& path, const std::vector<std::string>& args,
                                bool foreground);
  static bool utilCreateProcess(const std::string& path, const std::vector<std::string>& args,
                                bool foreground, void* (*callback)(void*));
  static bool utilCreateProcess(const std::string& path, const std::vector<std::string>& args,
                                bool foreground, bool newInstance, void* (*callback)(void*));
  // The parent process ID of `pid`; 0 when there is no such process or it
  // cannot be read.
  static unsigned long utilGetParentProcessId(unsigned long pid);
  // The arguments `pid` was started with (argv[0] first), joined by blanks
  // (each NUL that ends one becomes a blank, the last one is dropped); ""
  // when they cannot be read. Another process's environment is never read.
  static std::string utilGetProcessCommandLine(unsigned long pid);
  // Every process's record in one buffer made with malloc, which the caller
  // frees: 0 with *list = the buffer and *count = the number of records; 1
  // with *list = NULL and *count = 0 when the table cannot be read; -1, and
  // nothing changed, when `list` or `count` is NULL or *list is already set.
  static int utilGetAllProcessList(kinfo_proc** list, unsigned long* count);

  // --- Disk images and display -------------------------------------------------

  // Attaches the image with the disk-image tool ("attach", image,
  // "-noverify", "-noautoopen", "-noautofsck", "-readonly", "-quiet", then
  // "-mountpoint" and the wanted mount point when that is not empty, then
  // "-nobrowse" unless `browse`); attachFailed = that run failed. Then, in
  // any case, `mountPoint` = "" and the tool's "attach -plist" listing of
  // the image gives the first "mount-point" of its "system-entities". False
  // when that run fails or its listing does not read; true with `mountPoint`
  // "" when no entity has one. Operands that start with "-" go as "./-...".
  static bool utilMountDmgAtPath(const std::string& image, std::string& wantedMountPoint,
                                 std::string& mountPoint, bool browse, bool& attachFailed);
  // Attaches the image at the wanted mount point ("attach", image,
  // "-noverify", "-noautoopen", "-nobrowse", "-noautofsck", "-readonly",
  // "-quiet", "-mountpoint", mount point): on success `mountPoint` = it and
  // newlyMounted = true. Otherwise `mountPoint` = "" and the tool's "info
  // -plist" listing tells where the image is attached already (newlyMounted
  // = false). True when `mountPoint` is not empty; an empty wanted mount
  // point goes to the tool as it is, and its successful attach answers
  // false.
  static bool utilMountDmgAtPathNoBrowse(const std::string& image, std::string& wantedMountPoint,
                                         std::string& mountPoint, bool unused, bool& newlyMounted);
  // Runs the tool with "detach", mount point, "-quiet"; true when it ends
  // with status 0.
  static bool utilUnmountDmgAtPath(const std::string& mountPoint);
  // True when the main screen has at least 144 dots per inch
  // (platform/desktop/ScreenInfo.h; never on Linux).
  static bool IsHiDPI();
};
