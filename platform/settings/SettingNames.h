#pragma once
// Every setting the library reads, declared once: its name, its built-in
// default and what it means. Readers pass these constants to the functions of
// platform/settings/Settings.h, never a name of their own; README.md's table of
// settings lists exactly these (a test holds the two together).
//
// Constant data: safe on any thread.

#include <cstddef>

namespace platform {

struct Setting {
  const char* name;
  // The built-in default; null where an unset setting has a meaning of its own.
  const char* defaultValue;
  const char* meaning;
};

namespace settings {

inline constexpr Setting kRootPrefix{"root_prefix", "",
                                     "folder below which machine-wide folders live (\"\" = \"/\")"};
inline constexpr Setting kConsoleUser{"console_user", nullptr,
                                      "the user at the console: unset asks systemd-logind (seat0); "
                                      "empty means nobody; else a login name or uid"};
inline constexpr Setting kOsReleaseFile{"os_release_file", "/etc/os-release",
                                        "where the distribution's version is read"};
inline constexpr Setting kBuildVersion{
    "build_version", "9.0.1.57", "the build the host-style log reports when its level is set"};
inline constexpr Setting kMountinfoFile{"mountinfo_file", "/proc/self/mountinfo",
                                        "the mount table that volumes are looked up in"};
inline constexpr Setting kHdiutilPath{"hdiutil_path", "/usr/bin/hdiutil", "the disk-image tool"};
inline constexpr Setting kDittoPath{"ditto_path", "/usr/bin/ditto", "the folder-copying tool"};
inline constexpr Setting kCaFile{
    "ca_file", "",
    "CA certificates that the HTTP client verifies TLS peers against (\"\" = the "
    "system's CA store); verification itself is never switched off"};
inline constexpr Setting kHttpMaxBodyBytes{
    "http_max_body_bytes", "67108864",
    "the longest response body the HTTP client collects; a longer one aborts the transfer"};
inline constexpr Setting kGioPath{"gio_path", "/usr/bin/gio",
                                  "the program that opens URLs and folders with the desktop"};
inline constexpr Setting kAdminGroup{
    "admin_group", "sudo",
    "the administrators' group, by name or number, that owns folders made for "
    "links to installed programs"};
inline constexpr Setting kTrellisNotifierId{"trellis_notifier_id", "com.zorvan.trellis.notifier",
                                            "the Trellis notifier's identifier, which names the "
                                            "notification that asks running workflows to close"};
inline constexpr Setting kNmbBusyTimeoutMs{"nmb_busy_timeout_ms", "2000",
                                           "SQLite's busy time-out of each store connection"};
inline constexpr Setting kNmbBusyTries{
    "nmb_busy_tries", "6",
    "runs of a store statement (and tries of a close) that meet a locked file"};
inline constexpr Setting kNmbBusyPauseUs{"nmb_busy_pause_us", "500000",
                                         "the store's sleep after each such run"};
inline constexpr Setting kKeychainTimeoutMs{
    "keychain_timeout_ms", "10000",
    "the longest a keychain operation waits for the Secret Service; past it "
    "the operation fails as if there were no keychain"};
inline constexpr Setting kQltRequestTimeout{
    "qlt_request_timeout", "30", "seconds the sign-in's request to the QLT server may take"};

// All of the above, in the order of the README's table.
inline constexpr const Setting* kAll[] = {
    &kRootPrefix,        &kConsoleUser,    &kOsReleaseFile,     &kBuildVersion,
    &kMountinfoFile,     &kHdiutilPath,    &kDittoPath,         &kCaFile,
    &kHttpMaxBodyBytes,  &kGioPath,        &kAdminGroup,        &kNmbBusyTimeoutMs,
    &kNmbBusyTries,      &kNmbBusyPauseUs, &kTrellisNotifierId, &kKeychainTimeoutMs,
    &kQltRequestTimeout,
};

}  // namespace settings
}  // namespace platform
