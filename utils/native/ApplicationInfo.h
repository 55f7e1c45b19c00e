#pragma once
// The running application and the desktop, in the native layer.
//
// The application's "bundle" is the folder of its executable, or the
// "<Name>.app" folder of an executable at <Name>.app/Contents/MacOS/
// (platform/system/Executable.h). Any thread.

#include <string>

// `out` = the bundle's last component when the bundle path ends with ".app",
// else the executable's file name; true.
bool utilGetApplicationName(std::string& out);

// `out` = the folder that holds the bundle when the bundle path ends with
// ".app", else the bundle path itself. False, `out` unchanged, when the
// executable's path cannot be read.
bool utilGetSelfPath(std::string& out);

// Asks the desktop to open `url` with the user's default handler
// (platform/desktop/DesktopOpener.h); whether it accepted it. A text that is
// not a URL gives false.
bool utilOpenURL(const std::string& url);

// A scope handle for callers written for a platform with autorelease pools.
// Nothing here needs one: the handle is a token that utilReleasePool frees.
void* utilGetPool();
void utilReleasePool(void* pool);

// True when the executable is a 64-bit x86 or 64-bit PowerPC program.
bool utilIs64Bit();
