/*
 * Answers each machine fact by reading small text files below root_, except the user name, which
 * comes from the account lookup for the real uid. File reads go through TrimmedFact, which folds a
 * missing, unreadable, oversized or blank file into one "no value" result, so the methods above it
 * need no error handling of their own. After construction root_ does not change and no result is
 * kept, so calls share no mutable state and need no order.
 */
#include "platform/machine/LinuxMachineFacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/files/FolderListing.h"
#include "platform/posix/UniqueFd.h"
#include "platform/users/Users.h"

namespace platform {
namespace {

// Files of /etc and /sys that hold facts are a few bytes long; anything
// longer than this is not one of them.
constexpr size_t kMaxFactFileSize = 4096;

// The content of a small regular file, or nothing when it cannot be read or
// is larger than kMaxFactFileSize.
std::optional<std::string> ReadFactFile(const std::string& path) {
  // O_NONBLOCK matters because the file type is known only after opening: a FIFO at this path
  // would otherwise block the open until a writer came.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  struct stat info;
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string content;
  char buffer[512];
  for (;;) {
    ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
    // Checked after each append, so content holds at most 4096 + 512 = 4608 bytes before an
    // oversized file is refused.
    if (content.size() > kMaxFactFileSize) return std::nullopt;
  }
  return content;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string Trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::optional<std::string> TrimmedFact(const std::string& path) {
  auto content = ReadFactFile(path);
  if (!content) return std::nullopt;
  std::string text = Trimmed(*content);
  if (text.empty()) return std::nullopt;
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "aa:bb:cc:dd:ee:ff" as six bytes; nothing for any other form.
std::optional<HardwareAddress> ParseHardwareAddress(const std::string& text) {
  if (text.size() != 17) return std::nullopt;
  HardwareAddress address{};
  for (size_t i = 0; i < address.size(); ++i) {
    int high = HexDigit(text[3 * i]);
    int low = HexDigit(text[3 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The last pair has no separator after it: for i = 5 the index would be 17, one past the last
    // character. For "0a:..." the first pair gives 0 * 16 + 10 = 10.
    if (i + 1 < address.size() && text[3 * i + 2] != ':') return std::nullopt;
    address[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return address;
}

}  // namespace

// Dropping trailing slashes lets Path simply join: "/tmp/x/" is kept as "/tmp/x", and "/" becomes
// "", which leaves absolute paths unchanged.
LinuxMachineFacts::LinuxMachineFacts(std::string root) : root_(std::move(root)) {
  while (!root_.empty() && root_.back() == '/') root_.pop_back();
}

std::string LinuxMachineFacts::Path(const std::string& absolute) const { return root_ + absolute; }

std::optional<std::string> LinuxMachineFacts::MachineSerial() const {
  if (auto serial = TrimmedFact(Path("/etc/machine-id"))) return serial;
  return TrimmedFact(Path("/var/lib/dbus/machine-id"));
}

std::optional<HardwareAddress> LinuxMachineFacts::PrimaryHardwareAddress() const {
  const std::string folder = Path("/sys/class/net");
  std::vector<std::string> names;
  if (ListFolderNames(folder, NameOrder::kByteOrder, names) != 0) return std::nullopt;
  for (const std::string& name : names) {
    const std::string interface = folder + "/" + name;
    // A missing or unreadable file yields an empty optional, which compares unequal to "1", so
    // such an interface is skipped rather than ending the search.
    if (TrimmedFact(interface + "/type") != std::optional<std::string>("1")) continue;
    struct stat info;
    // lstat looks at the entry itself, so a symbolic link counts even when its target does not
    // exist, as can happen below a copied root.
    if (lstat((interface + "/device").c_str(), &info) != 0) continue;
    if (TrimmedFact(interface + "/addr_assign_type") != std::optional<std::string>("0")) continue;
    auto text = TrimmedFact(interface + "/address");
    if (!text) continue;
    auto address = ParseHardwareAddress(*text);
    if (!address) continue;
    if (std::all_of(address->begin(), address->end(), [](unsigned char b) { return b == 0; }))
      continue;
    return address;
  }
  return std::nullopt;
}

std::optional<std::string> LinuxMachineFacts::PlatformSerialNumber() const {
  auto serial = TrimmedFact(Path("/sys/class/dmi/id/product_serial"));
  if (!serial || serial->size() > 23) return std::nullopt;
  // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
  // unsigned, they fail the second.
  for (char c : *serial)
    if (c < 0x20 || c > 0x7E) return std::nullopt;
  return serial;
}

std::optional<std::string> LinuxMachineFacts::UserName() const {
  auto account = LookupUser(getuid());
  if (!account || account->name.empty()) return std::nullopt;
  return account->name;
}

}  // namespace platform
