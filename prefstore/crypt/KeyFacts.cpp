/*
 * Each function asks the current machine facts for one text and passes it on only when it is
 * present and not empty; otherwise the caller's list or string stays untouched.
 */
#include "prefstore/crypt/KeyFacts.h"

#include "platform/machine/MachineFacts.h"
#include "utils/logging/Logger.h"

bool utilGetHardDiskSerialNumber(std::vector<std::string>& list, bool /*flag*/) {
  auto serial = platform::CurrentMachineFacts()->MachineSerial();
  if (!serial || serial->empty()) return false;
  list.push_back(*serial);
  return true;
}

bool utilGetUserName(std::string& out) {
  auto name = platform::CurrentMachineFacts()->UserName();
  if (!name || name->empty()) {
    Logger::getInstance()->logWarn("NMB", "failed in getting logon user name");
    return false;
  }
  out = *name;
  return true;
}
