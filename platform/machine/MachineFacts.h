#pragma once
// platform::MachineFacts: the facts of the machine and of the user that the
// preferences store derives its keys from.
//
// One narrow interface with one Linux implementation (LinuxMachineFacts.h)
// and an in-memory fake in the test tree. Every fact is either present or
// missing; an implementation never invents a value. The process uses the
// facts installed with SetMachineFacts, else a LinuxMachineFacts reading
// below the "root_prefix" setting (platform/settings/Settings.h), so that a
// test's fake machine folder also holds its machine facts.
//
// Implementations are immutable after construction and may be called from
// any thread. The installed facts are shared: a caller keeps the pointer it
// got for as long as it uses it.

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace platform {

using HardwareAddress = std::array<unsigned char, 6>;

class MachineFacts {
 public:
  virtual ~MachineFacts();

  // A serial text that is stable for the machine (never empty).
  virtual std::optional<std::string> MachineSerial() const = 0;

  // The hardware address of the machine's primary network interface (never
  // all zeros).
  virtual std::optional<HardwareAddress> PrimaryHardwareAddress() const = 0;

  // The platform's serial number: printable ASCII, trimmed, 1 to 23 bytes.
  virtual std::optional<std::string> PlatformSerialNumber() const = 0;

  // The login name of the user running the process (never empty).
  virtual std::optional<std::string> UserName() const = 0;
};

// The facts the process uses now (never null).
std::shared_ptr<const MachineFacts> CurrentMachineFacts();

// Makes `facts` the process's facts; null returns to the Linux facts.
void SetMachineFacts(std::shared_ptr<const MachineFacts> facts);

}  // namespace platform
