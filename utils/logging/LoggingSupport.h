#pragma once
// Free functions of the logging framework: time and date texts, message
// formatting, the user's log folder, path and extension rules, small file
// operations and the system version.
//
// Stateless and thread-safe. Functions with a bool result return true on
// success and leave their out-arguments unchanged on failure unless told
// otherwise. None writes a log line.

#include <sys/time.h>

#include <cstdarg>
#include <string>

namespace vorb {

// Seconds and microseconds since the epoch.
void getCurrentTime(timeval& now);

// The local calendar date `days` calendar days from today ("%Y-%m-%d"); -1 is
// yesterday whatever the length of the days in between.
bool getOffSetDate(std::string& out, int days);

// Local date and time of now, "%Y-%m-%d %H-%M-%S".
bool getDatetime(std::string& out);

// Formats into buffer with at most size - 1 bytes of output (so a 4096-byte
// buffer holds at most 4094 characters and a NUL) and returns the length of
// the whole message (vsnprintf's result when nothing was escaped). Control
// bytes that the arguments bring are escaped (LogTextEscaping.h); those of the
// format itself stay. A null `arguments` means there is no argument list: 0 is
// returned and the buffer is untouched. The list itself is not consumed (it is
// copied).
int getLogMessage(char* buffer, unsigned long size, const char* format, va_list* arguments);

// "%d" of the value.
std::string getStringFromInt(int value);

// The kernel's id of the calling thread in decimal, asked once per thread (a
// child made by fork asks again). The text belongs to the calling thread and
// lives as long as it.
const char* currentThreadIdText();

// Home folder of the effective user. False when there is none.
bool getUserFolderPath(std::string& out);

// Home folder of the console user; the effective user's when there is no
// console user or it is the effective user. False when the home is unknown or
// not an absolute path below the root.
bool getUserFolder(std::string& out);

// The user's log folder, <console user's home>/Library/Logs, with both folders
// made 0700 when missing. Folders made in another user's home are handed to
// that user. False when the home is unusable or a folder cannot be made.
bool getTempPath(std::string& out);

// Path rules of the platform's string class (platform/paths/PathRules.h).
bool appendPath(std::string& path, const std::string& component);
bool removeLastPathComponent(std::string& path);
bool removeFileExtension(std::string& path);
// False when the extension cannot be added (it holds "/", or the path is "" or "/").
bool addFileExtension(std::string& path, const std::string& extension);
bool changeFileExtension(std::string& path, const std::string& extension);

// The text after the last "." anywhere in the path (not only in its last
// component); false when the path holds no ".".
bool getFileExtension(const std::string& path, std::string& extension);

// POSIX basename of the path ("" gives ".", "a/b/" gives "b").
bool getFilePathBaseName(const std::string& path, std::string& name);

// True when the text is its own last path component (no folder part).
bool isFileName(const std::string& text);

// Makes the folder and any missing parents; true also when it exists already.
bool createDirectoryPath(const std::string& path);

// Something that is not a folder exists at the path (links are followed).
bool fileExistsAtPath(std::string& path);
// A folder exists at the path (links are followed).
bool folderExitsAtPath(const std::string& path);

bool renamePathToPath(const std::string& from, const std::string& to);

// Size of the item itself (a link is not followed).
bool getFileSize(const std::string& path, long long& size);

// Byte copy in blocks of 4096. The target is made (mode 0666 before the umask)
// or emptied. Neither end may be a symbolic link. False when a read or a
// write fails or comes up short, so a true result means a complete copy.
bool copyContentOfFileToFile(const std::string& source, std::string& target);

// "Dir/Mivra.log" becomes "Dir/Mivra 2014-06-30 17-05-09.log" (now, local
// time). A path without an extension gets the time stamp only. Always true.
bool appendTimeStampToFile(std::string& path);

// The distribution's version (platform/system/OSVersion.h). False when it
// cannot be read.
bool utilGetCurrentOSVersion(long& major, long& minor, long& bugFix);

}  // namespace vorb
