#pragma once
// Home folders of the native layer.
//
// The console user's home is read from that user's passwd entry; the process
// never changes its effective user id for it. Both functions are thread-safe,
// write no log line and answer true in every case; a lookup that finds nothing
// leaves `out` empty, so callers that build paths on the result check it.

#include <string>

// Home folder of the process's effective user ($HOME when set and absolute).
bool util_getUserFolderPath(std::string& out);

// Home folder of the user at the console; the effective user's when nobody is
// at the console or the console user is the effective user.
bool utilGetUserFolderPath(std::string& out);
