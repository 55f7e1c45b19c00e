#pragma once
// platform::LinuxMachineFacts: the machine facts of a Linux system, read from
// the files below a root folder ("" or "/" = the machine itself; tests give a
// folder holding a fake /etc and /sys).
//
//   MachineSerial          <root>/etc/machine-id, else
//                          <root>/var/lib/dbus/machine-id; whitespace trimmed;
//                          an empty file counts as missing
//   PrimaryHardwareAddress among <root>/sys/class/net/* the interfaces whose
//                          `type` is 1, that have a `device` entry, whose
//                          `addr_assign_type` is 0 and whose `address` is not
//                          zero: the address of the one with the lowest name
//   PlatformSerialNumber   <root>/sys/class/dmi/id/product_serial when it is
//                          readable and, trimmed, 1 to 23 printable ASCII bytes
//   UserName               the passwd entry of getuid() (never $USER; not
//                          below the root)
//
// Every read is bounded and fresh (nothing is cached). Thread-safe.

#include <string>

#include "platform/machine/MachineFacts.h"

namespace platform {

class LinuxMachineFacts : public MachineFacts {
 public:
  explicit LinuxMachineFacts(std::string root);

  std::optional<std::string> MachineSerial() const override;
  std::optional<HardwareAddress> PrimaryHardwareAddress() const override;
  std::optional<std::string> PlatformSerialNumber() const override;
  std::optional<std::string> UserName() const override;

 private:
  std::string Path(const std::string& absolute) const;

  std::string root_;
};

}  // namespace platform
