#pragma once
// Named settings of the library.
//
// A setting is a short text with a built-in default at the place that reads it.
// Its value comes, in this order, from a value set in this process with
// SetSetting (tests and embedding programs), then from the environment variable
// "VORB_" followed by the name in upper case (so a test can reach a library
// that it loads with dlopen), then from the caller's default.
//
// Settings in use (name: meaning, default):
//   root_prefix     folder below which machine-wide folders live ("" = "/")
//   console_user    the console user: unset = ask systemd-logind for seat0;
//                   "" = nobody at the console; a user name or a numeric uid
//   os_release_file where the distribution's version is read ("/etc/os-release")
//   mountinfo_file  the mount table ("/proc/self/mountinfo")
//   hdiutil_path    the disk-image tool ("/usr/bin/hdiutil")
//   ditto_path      the folder-copying tool ("/usr/bin/ditto")
//   gio_path        the desktop's opener ("/usr/bin/gio")
//   build_version   the build the host-style log reports when its level is set
//                   ("9.0.1.57")
//   admin_group     the administrators' group, by name or number, that owns
//                   folders made for links to installed programs ("sudo")
//   trellis_notifier_id  the identifier of the Trellis notifier, which names
//                   the notification that asks workflows to close
//                   ("com.zorvan.trellis.notifier")
//   nmb_busy_timeout_ms  the store's SQLite busy time-out per statement (2000)
//   nmb_busy_tries       runs of a store statement that meets a lock (6)
//   nmb_busy_pause_us    the store's sleep after each such run (500000)
//   ca_file         a file of CA certificates that TLS peers of the HTTP client
//                   are verified against ("" = the system's CA store)
//
// Secrets (the store's fixed inputs) are not settings of this kind: they are
// kept by the store itself and never read from the environment.
//
// Thread-safe: every operation takes an internal mutex.

#include <optional>
#include <string>

namespace platform {

// The value of a setting, or nothing when neither this process nor the
// environment gives one.
std::optional<std::string> GetSetting(const std::string& name);

// The value of a setting, or defaultValue.
std::string SettingOr(const std::string& name, const std::string& defaultValue);

// Gives the setting a value in this process; it wins over the environment.
void SetSetting(const std::string& name, const std::string& value);

// Forgets a value given with SetSetting; the environment and the default apply again.
void ResetSetting(const std::string& name);

}  // namespace platform
