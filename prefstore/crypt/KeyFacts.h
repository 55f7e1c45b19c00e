#pragma once
// The machine and user facts that enter the store's keys, read through
// platform::MachineFacts. A missing user name is logged with the tag "NMB";
// a missing serial is logged by the caller. Callable from any thread.

#include <string>
#include <vector>

// Appends the machine's serial text (the seed of the first key) to `list`;
// false, and the list unchanged, when the machine has none. `flag` is not used.
bool utilGetHardDiskSerialNumber(std::vector<std::string>& list, bool flag);

// `out` = the login name of the user running the process; false without one.
bool utilGetUserName(std::string& out);
