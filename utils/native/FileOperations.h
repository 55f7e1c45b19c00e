#pragma once
// Writing, removing and copying single files in the native layer.
//
// Failures are logged under "Native-Utils" in the host-style log as each
// function says. Stateless; any thread.

#include <string>

// Writes exactly `length` bytes to `path` atomically: a reader sees the old
// content or the new one, never a part. False for an empty path, a negative
// length, null data with a positive length, or a failed write.
bool utilCreateFileWithData(const void* data, int length, const std::string& path);

// Decodes the base64 text of `data` (up to its NUL, and never more than
// `length` bytes) and writes the bytes to `path` with utilCreateFileWithData.
// Null data, a length of 0 or less, or text that does not decode give an
// INFO line and false.
bool utilDecodeBase64AndCreateFileWithData(const char* data, int length, const std::string& path);

// Makes `folder` (mode 0775 before the umask) and writes the decoded base64
// text `data` into the file `fileName` of it, or into a file named by a new
// UUID text when `fileName` is null or empty. On success `outPath` = the
// file's path. A file name holding "/" or ".." is refused.
bool utilCreateTempFileAtFolderWithBase64Data(const void* data, int length, std::string& folder,
                                              const char* fileName, std::string& outPath);

// True without doing anything when no file is at `path` (nothing there, a
// folder, a dangling link); else removes the entry at `path` (a link itself,
// not its target). False with a FATAL line when the removal fails.
bool utilDeleteFileIfExitsAtPath(const std::string& path, bool unused = false);

// Copies the file `src` into the folder `dstFolder` under its own name,
// replacing a file of that name. A link is copied as a link; a file keeps its
// permission bits and times. False with a FATAL line when `src` is missing or
// a folder, `dstFolder` is not a folder, the old file cannot be removed, or
// the copy fails (a folder standing at the destination makes it fail).
bool utilCopySrcFileToDstFolder(const std::string& src, const std::string& dstFolder,
                                bool unused = false);

// Does nothing; true. (Files written here are flushed when written.)
bool utilFlushFileBuffers(const std::string& path);
