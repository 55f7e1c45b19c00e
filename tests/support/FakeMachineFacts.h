#pragma once
// In-memory machine facts for tests, and a guard that installs them as the
// process's facts for the length of a scope (platform/machine/MachineFacts.h).
//
// A field left empty (nothing) is a missing fact. Unlike the Linux facts, the
// fake hands its texts out as they are, so tests can give the callers texts
// that the Linux reader would never produce.

#include <memory>
#include <optional>
#include <string>

#include "platform/machine/MachineFacts.h"

namespace vorbtest {

struct FakeMachineFacts : platform::MachineFacts {
  std::optional<std::string> machineSerial;
  std::optional<platform::HardwareAddress> hardwareAddress;
  std::optional<std::string> platformSerial;
  std::optional<std::string> userName;

  std::optional<std::string> MachineSerial() const override { return machineSerial; }
  std::optional<platform::HardwareAddress> PrimaryHardwareAddress() const override {
    return hardwareAddress;
  }
  std::optional<std::string> PlatformSerialNumber() const override { return platformSerial; }
  std::optional<std::string> UserName() const override { return userName; }
};

class ScopedMachineFacts {
 public:
  explicit ScopedMachineFacts(std::shared_ptr<const platform::MachineFacts> facts) {
    platform::SetMachineFacts(std::move(facts));
  }
  explicit ScopedMachineFacts(const FakeMachineFacts& facts)
      : ScopedMachineFacts(std::make_shared<FakeMachineFacts>(facts)) {}
  ~ScopedMachineFacts() { platform::SetMachineFacts(nullptr); }
  ScopedMachineFacts(const ScopedMachineFacts&) = delete;
  ScopedMachineFacts& operator=(const ScopedMachineFacts&) = delete;
};

}  // namespace vorbtest
