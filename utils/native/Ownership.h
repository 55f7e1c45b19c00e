#pragma once
// The ownership walk of the native layer. Any thread.

#include <string>

// Gives `path` and everything below it to user 0 and group 0, never following
// a symbolic link (a link itself is changed) nor crossing into another file
// system. Each entry that cannot be changed gives a WARN line and the walk
// goes on; the result is true unless the walk cannot start.
bool utilChown(const std::string& path);
