#pragma once
// Well-known folders of the native layer and the shared folder of the host
// application, found through the platform's folder map
// (platform/folders/KnownFolders.h).
//
// Failures are logged under "Native-Utils" in the host-style log. No lock is
// taken; any thread.

#include <string>

// `out` = the user's Application Support folder, made when missing (absolute,
// never the root folder). False with a WARN line when it cannot be found or
// made, or its path is not valid UTF-8.
bool utilGetUserAppDataFolder(std::string& out);

// The same for the machine's Application Support folder.
bool utilGetSystemApplicationSupportFolderPath(std::string& out);

// `out` = the local Application Support folder + "/Zorvan"; true. When the
// folder cannot be found `out` = "" (still true), so no path is built on it.
bool utilGetKDLPath(std::string& out);

// `out` = the local Utilities folder + "/Trellis/". False with a FATAL line
// when the folder cannot be found or made.
bool utilGetTVQInstallPath(std::string& out);

// `out` = the local Applications folder; true. "" when it cannot be found.
bool utilGetApplicationsPath(std::string& out);

// Whether something could be created at `path`: from `path` (a leading "~"
// is the effective user's home) up through its ancestors to the first that
// exists, which must be readable, writable and searchable for the process.
// On success `existing` = that path. False for a null or empty path.
bool utilIsCreatableWritablePath(const char* path, std::string& existing);

// `out` = the first of these candidates that utilIsCreatableWritablePath
// passes, H being the console user's home: H/Applications/Zorvan/VORB/Mivra/,
// H/Library/Application Support/Zorvan/VORB/Mivra/,
// /tmp/<new UUID>/Zorvan/VORB/Mivra/ (the machine-wide /tmp below the root
// prefix), H/<new UUID>/Zorvan/VORB/Mivra/. Candidates on H are skipped when
// H is not an absolute path below the root. False, `out` unchanged, when
// none passes. Nothing is made.
bool utilGetUSFPath(std::string& out);

// `out` = `path` without its last component; true.
bool utilGetUSfPathFromMivraPath(const std::string& path, std::string& out);
