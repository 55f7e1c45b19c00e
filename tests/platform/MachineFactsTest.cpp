#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/machine/LinuxMachineFacts.h"
#include "platform/settings/Settings.h"
#include "tests/support/FakeMachineFacts.h"
#include "tests/support/TestEnv.h"

namespace {

// A fake machine root holding /etc, /var/lib/dbus and /sys files.
class FakeMachineRoot {
 public:
  FakeMachineRoot() : root_(vorbtest::MakeTempDir("machine")) {}

  const std::string& root() const { return root_; }

  // The path must start with a slash, since it is joined to the root without a separator.
  void Write(const std::string& absolute, const std::string& content) {
    MakeParents(absolute);
    vorbtest::WriteFile(root_ + absolute, content);
  }

  struct Interface {
    std::string name;
    // "1" is Ethernet; the tests use "772" and "32" for interfaces that are not.
    std::string type;
    // Whether the interface gets a device link; one without it looks virtual, like a bridge.
    bool device;
    // How the address came about: "0" is permanent, "1" is random.
    std::string addrAssignType;
    std::string address;
  };

  void AddInterface(const Interface& interface) {
    const std::string base = "/sys/class/net/" + interface.name;
    Write(base + "/type", interface.type + "\n");
    Write(base + "/addr_assign_type", interface.addrAssignType + "\n");
    Write(base + "/address", interface.address + "\n");
    if (interface.device) {
      // The target is never created, so the link dangles. symlink() does not mind, and the tests
      // pass only if the link itself counts as the sign of a device.
      ASSERT_EQ(symlink("../../../devices/pci0000:00/fake", (root_ + base + "/device").c_str()), 0);
    }
  }

 private:
  void MakeParents(const std::string& absolute) {
    // Starting at index 1 skips the leading slash, and each later slash ends one parent:
    // "/etc/machine-id" makes only "/etc" below the root. The result of mkdir is ignored because
    // parents often exist already, as /sys/class/net does from the second interface on.
    for (size_t slash = absolute.find('/', 1); slash != std::string::npos;
         slash = absolute.find('/', slash + 1))
      mkdir((root_ + absolute.substr(0, slash)).c_str(), 0755);
  }

  std::string root_;
};

std::string Hex(const platform::HardwareAddress& address) {
  // Twelve hex digits and the terminating null.
  char text[13];
  snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", address[0], address[1], address[2],
           address[3], address[4], address[5]);
  return text;
}

}  // namespace

TEST(LinuxMachineFacts, EmptyRootHasNoMachineFacts) {
  FakeMachineRoot machine;
  platform::LinuxMachineFacts facts(machine.root());
  EXPECT_FALSE(facts.MachineSerial());
  EXPECT_FALSE(facts.PrimaryHardwareAddress());
  EXPECT_FALSE(facts.PlatformSerialNumber());
}

// The file in /etc wins only if text is left after trimming, so a lone newline there falls through
// to the D-Bus file and gives "dbus-id". That value also shows that the text need not be
// hexadecimal.
TEST(LinuxMachineFacts, MachineSerialIsTheTrimmedMachineIdElseTheDbusOne) {
  struct Case {
    const char* etc;       // nullptr = no file
    const char* dbus;      // nullptr = no file
    const char* expected;  // nullptr = missing
  } cases[] = {
      {"0123456789abcdef0123456789abcdef\n", "ffffffffffffffffffffffffffffffff\n",
       "0123456789abcdef0123456789abcdef"},
      {nullptr, " 00112233445566778899aabbccddeeff \n", "00112233445566778899aabbccddeeff"},
      {"\n", "dbus-id\n", "dbus-id"},
      {" \n\t", nullptr, nullptr},
      {nullptr, "", nullptr},
  };
  for (const Case& c : cases) {
    FakeMachineRoot machine;
    if (c.etc) machine.Write("/etc/machine-id", c.etc);
    if (c.dbus) machine.Write("/var/lib/dbus/machine-id", c.dbus);
    auto serial = platform::LinuxMachineFacts(machine.root()).MachineSerial();
    if (c.expected) {
      ASSERT_TRUE(serial) << c.expected;
      EXPECT_EQ(*serial, c.expected);
    } else {
      // The message is evaluated only when the check fails, which is when serial holds a value to
      // print.
      EXPECT_FALSE(serial) << *serial;
    }
  }
}

// The address must pass several filters before names are compared. The name enp1s0 sorts before
// enp3s0, but its address cannot be parsed, so it is passed over rather than ending the search.
// That leaves enp3s0 and wlp2s0, and the lower name wins; its upper-case digits come back as the
// bytes 3c 7c 3f 0a 0b 0c.
TEST(LinuxMachineFacts, PrimaryAddressIsTheLowestNamedWiredDeviceWithAPermanentAddress) {
  FakeMachineRoot machine;
  machine.AddInterface({"lo", "772", false, "0", "00:00:00:00:00:00"});
  machine.AddInterface({"br0", "1", false, "3", "02:42:ac:11:00:01"});  // bridge: no device
  machine.AddInterface({"eno0", "1", true, "0", "00:00:00:00:00:00"});  // zero address
  machine.AddInterface({"eno1", "1", true, "1", "7a:11:22:33:44:55"});  // random address
  machine.AddInterface({"enp3s0", "1", true, "0", "3C:7C:3F:0A:0B:0C"});
  machine.AddInterface({"wlp2s0", "1", true, "0", "a4:b1:c1:00:00:01"});
  machine.AddInterface({"ib0", "32", true, "0", "80:00:02:08:fe:80"});  // not Ethernet
  machine.AddInterface({"enp1s0", "1", true, "0", "not-an-address"});
  auto address = platform::LinuxMachineFacts(machine.root()).PrimaryHardwareAddress();
  ASSERT_TRUE(address);
  EXPECT_EQ(Hex(*address), "3c7c3f0a0b0c");
}

TEST(LinuxMachineFacts, NoQualifyingInterfaceMeansNoAddress) {
  FakeMachineRoot machine;
  machine.AddInterface({"lo", "772", false, "0", "00:00:00:00:00:00"});
  // Type, address origin and address would all qualify here; only the missing device link rules
  // this one out.
  machine.AddInterface({"veth9", "1", false, "0", "aa:bb:cc:dd:ee:ff"});
  EXPECT_FALSE(platform::LinuxMachineFacts(machine.root()).PrimaryHardwareAddress());
}

// The length counts after trimming: 23 digits pass, while 24 make the serial missing instead of
// being cut short. A tab inside the text or a byte beyond ASCII also rejects the whole value.
TEST(LinuxMachineFacts, PlatformSerialIsTrimmedPrintableAsciiOfAtMost23Bytes) {
  struct Case {
    const char* content;
    const char* expected;  // nullptr = missing
  } cases[] = {
      {"  C02XK1ABJG5H \n", "C02XK1ABJG5H"},
      {"12345678901234567890123\n", "12345678901234567890123"},
      {"123456789012345678901234\n", nullptr},
      {" \t\n", nullptr},
      {"", nullptr},
      {"SER\tIAL\n", nullptr},
      {"caf\xc3\xa9", nullptr},
  };
  for (const Case& c : cases) {
    FakeMachineRoot machine;
    machine.Write("/sys/class/dmi/id/product_serial", c.content);
    auto serial = platform::LinuxMachineFacts(machine.root()).PlatformSerialNumber();
    if (c.expected) {
      ASSERT_TRUE(serial) << c.expected;
      EXPECT_EQ(*serial, c.expected);
    } else {
      EXPECT_FALSE(serial) << *serial;
    }
  }
}

TEST(LinuxMachineFacts, UserNameIsThePasswdEntryOfTheRealUserNotTheEnvironment) {
  struct passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  // Copied at once, because getpwuid may reuse its static storage on a later call.
  std::string expected = entry->pw_name;
  setenv("USER", "someone-else", 1);
  setenv("LOGNAME", "someone-else", 1);
  auto name = platform::LinuxMachineFacts("/nonexistent-root").UserName();
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, expected);
}

TEST(MachineFacts, ProcessUsesInstalledFactsElseTheLinuxFactsBelowTheRootPrefix) {
  FakeMachineRoot machine;
  machine.Write("/etc/machine-id", "from-the-root-prefix\n");
  platform::SetSetting(platform::settings::kRootPrefix, machine.root() + "/");
  EXPECT_EQ(platform::CurrentMachineFacts()->MachineSerial(),
            std::optional<std::string>("from-the-root-prefix"));
  {
    // Declared before the scope object, so the fake is destroyed after it. Once the block ends,
    // the facts below the root prefix must answer again.
    vorbtest::FakeMachineFacts fake;
    fake.machineSerial = "from-the-fake";
    vorbtest::ScopedMachineFacts installed(fake);
    EXPECT_EQ(platform::CurrentMachineFacts()->MachineSerial(),
              std::optional<std::string>("from-the-fake"));
  }
  EXPECT_EQ(platform::CurrentMachineFacts()->MachineSerial(),
            std::optional<std::string>("from-the-root-prefix"));
  platform::ResetSetting(platform::settings::kRootPrefix);
}
