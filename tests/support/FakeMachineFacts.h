#pragma once
// In-memory machine facts for tests, a sample machine with every fact present,
// and a guard that installs facts as the process's facts for the length of a
// scope (platform/machine/MachineFacts.h).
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

// The machine serial of SampleMachine.
inline constexpr char kSampleMachineSerial[] = "0123456789abcdef0123456789abcdef";

// A machine with all four facts, the user "alice" on it. Tests that need some
// machine install this one and change the fact they are about; a test and the
// processes it starts derive the same store keys from it.
inline FakeMachineFacts SampleMachine() {
  FakeMachineFacts facts;
  facts.machineSerial = kSampleMachineSerial;
  facts.hardwareAddress = platform::HardwareAddress{0x3c, 0x7c, 0x3f, 0x0a, 0x0b, 0x0c};
  facts.platformSerial = "C02XK1ABJG5H";
  facts.userName = "alice";
  return facts;
}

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
