#pragma once
// What qlt_host tells a person at its start about the environment the
// library will run in: whether the keychain's session bus can be reached, and
// whether the library's store and log files will land in the person's own
// home. Reads the environment and the passwd entry of the effective user;
// changes nothing.
//
// Call from one thread at a time (getenv, no other thread changing the
// environment). The texts returned belong to the caller.

#include <string>

namespace vorbhost {

// Why no session bus can be reached, or "" when one answers (or when its
// address names a transport other than a unix socket, which is not tried).
// The address is the library's: DBUS_SESSION_BUS_ADDRESS, else the socket
// $XDG_RUNTIME_DIR/bus when it exists; an unset address is never autolaunched.
std::string SessionBusProblem();

// The note that HOME is the effective user's own home (or unset, so that the
// library falls back to it), naming where the store and the log files go;
// "" when HOME is another folder.
std::string OwnHomeNote();

}  // namespace vorbhost
