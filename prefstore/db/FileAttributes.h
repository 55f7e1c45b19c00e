#pragma once
// The two file-permission functions of the database layer. Neither follows a
// symbolic link at the path. Any thread.

#include <string>

// Gives the file at `path` the store file's mode (0600), set on an open
// descriptor of the file itself. 0 when it is set or nothing is there; -1 for
// an empty path, a link, or a mode that cannot be set.
int setFileAttributesToDefault(const std::string& path);

// 1 when the owner's read and write bits are not both set, 0 when they are;
// -1 for an empty path, no file, or a failed lstat.
int isFileReadOnly(const std::string& path);
