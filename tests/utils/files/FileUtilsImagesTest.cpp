// Disk images, bundle executables and library versions. The disk-image tool
// is the args recorder (tests/support/args_recorder.cpp): these tests pin the
// library's side of the tool, its arguments, statuses and output.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/UtilityLogCapture.h"
#include "utils/files/FileUtils.h"
#include "utils/files/MachOImage.h"

using VORBUtils::FileUtils;

namespace {

// Collects the message texts and checks each line's component and level on the way, so a test that
// compares only texts covers those too. EXPECT does not stop the loop, so a line with a wrong
// level is reported and its text still returned.
std::vector<std::string> FileUtilsMessages(const vorbtest::UtilityLogCapture& log) {
  std::vector<std::string> messages;
  for (const vorbtest::LogLine& line : log.lines()) {
    EXPECT_EQ(line.component, "FileUtils");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // starts-with check. The success line of the version reader is expected at 30, every other
    // line at 50.
    EXPECT_EQ(line.level, line.message.rfind("Version for", 0) == 0 ? 30 : 50);
    messages.push_back(line.message);
  }
  return messages;
}

// Logged as soon as the attach run fails, before the listing is known. kNotFound follows only when
// the info run itself fails; a listing that was read but holds no match adds no second line.
const char kNote[] = "NOTE Failed to mount the package dmg. checking if already mounted...";
const char kNotFound[] = "Error Failed to find the already mounted location ....";

// Inserts the body as it stands, without escaping, so tests can also pass in elements of the wrong
// type or text that is cut off.
std::string Plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body +
         "</plist>\n";
}

// One image of the tool's "info" listing.
std::string Image(const std::string& path, const std::string& entities) {
  // The entities are raw XML rather than a mount point, which lets a case put a dictionary or a
  // string where an array of dictionaries belongs.
  return "<dict><key>image-path</key><string>" + path + "</string><key>system-entities</key>" +
         entities + "</dict>";
}

// Points the library at the recorder and steers the recorder through environment variables. A name
// ending in _attach or _info concerns that run only; the plain names serve runs without their own.
// Each run replaces the argument file it writes, so a test that needs the arguments of two runs
// must send one of them elsewhere.
class DiskImageTool : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSetting(platform::settings::kHdiutilPath, ARGS_RECORDER_PATH);
    setenv("ARGS_RECORDER_FILE", args_.c_str(), 1);
  }
  // Settings and environment belong to the whole process and would leak into the next test. A test
  // that sets a further recorder variable has to add its name to this list.
  void TearDown() override {
    platform::ResetSetting(platform::settings::kHdiutilPath);
    for (const char* name :
         {"ARGS_RECORDER_FILE", "ARGS_RECORDER_FILE_attach", "ARGS_RECORDER_FILE_info",
          "ARGS_RECORDER_STATUS_attach", "ARGS_RECORDER_STATUS_info", "ARGS_RECORDER_STATUS",
          "ARGS_RECORDER_OUTPUT_info"})
      unsetenv(name);
  }
  // The attach run fails; the info run prints `listing` and ends with `status`.
  void FailAttach(const std::string& listing, int status = 0) {
    // The last argument of setenv allows overwriting, so loops can call this once per listing.
    // Nothing here undoes the failure: from the first call on, attach runs fail until TearDown.
    setenv("ARGS_RECORDER_STATUS_attach", "1", 1);
    setenv("ARGS_RECORDER_STATUS_info", std::to_string(status).c_str(), 1);
    // The listing travels by file name. Linux limits one environment string to 128 KiB, far less
    // than the megabyte that one of the tests prints.
    vorbtest::WriteFile(listingFile_, listing);
    setenv("ARGS_RECORDER_OUTPUT_info", listingFile_.c_str(), 1);
  }

  // Must stay the first member: members are initialised in declaration order and the next two
  // build their paths from it.
  const std::string dir_ = vorbtest::MakeTempDir("images");
  const std::string args_ = dir_ + "/args";
  const std::string listingFile_ = dir_ + "/listing";
};

// The plain success path: the call returns the requested mount point, reports the mount as its own
// and logs nothing.
TEST_F(DiskImageTool, AttachesAtTheMountPointWithTheExactArguments) {
  vorbtest::UtilityLogCapture log;
  // The earlier value "old" shows that the call writes the output itself. The other mount tests
  // use the same trick.
  std::string mountPoint = "/Volumes/pkg", actual = "old";
  bool mountedHere = false;
  EXPECT_TRUE(
      FileUtils::MountDmgAtPath("/x/a.dmg", mountPoint, actual, true, mountedHere, nullptr));
  EXPECT_EQ(actual, "/Volumes/pkg");
  EXPECT_TRUE(mountedHere);
  // The recorder writes one argument per line, so this comparison fixes the order as well as the
  // words. A changed option must also be changed in the two other full lists below.
  EXPECT_EQ(
      vorbtest::ReadFile(args_),
      "attach\n/x/"
      "a.dmg\n-noverify\n-noautoopen\n-nobrowse\n-noautofsck\n-readonly\n-quiet\n-mountpoint\n"
      "/Volumes/pkg\n");
  EXPECT_TRUE(log.lines().empty());
}

// A tool would read "-x.dmg" as an option. The library therefore passes "./-x.dmg", which names
// the same file but no longer starts with a dash.
TEST_F(DiskImageTool, OperandsThatStartWithADashReachTheToolAsPaths) {
  std::string mountPoint = "-mnt", actual;
  bool mountedHere = false;
  EXPECT_TRUE(FileUtils::MountDmgAtPath("-x.dmg", mountPoint, actual, false, mountedHere, nullptr));
  EXPECT_EQ(
      vorbtest::ReadFile(args_),
      "attach\n./"
      "-x.dmg\n-noverify\n-noautoopen\n-nobrowse\n-noautofsck\n-readonly\n-quiet\n-mountpoint\n"
      "./-mnt\n");
  // The prefix is for the tool alone; the caller gets back its own spelling of the mount point.
  EXPECT_EQ(actual, "-mnt");
  EXPECT_TRUE(FileUtils::UnmountDmgAtPath("-mnt", nullptr));
  // The detach run has replaced the attach arguments in the same file, so this is the whole
  // content.
  EXPECT_EQ(vorbtest::ReadFile(args_), "detach\n./-mnt\n-quiet\n");
}

// An empty mount point is an operand like any other: the tool gets it, and a
// failed attach still finds the image where it is attached already.
TEST_F(DiskImageTool, AnEmptyMountPointGoesToTheToolAndAFailedAttachReadsTheListing) {
  const std::string attachedAtA =
      Plist("<dict><key>images</key><array>" +
            Image("/x/a.dmg",
                  "<array><dict><key>mount-point</key><string>/Volumes/A</string></dict></array>") +
            "</array></dict>");
  // One run against an empty mount point. The listing matters only where attaches is false. In the
  // first two rows the flag starts as the opposite of its expected end value, so a skipped write
  // shows; in the last row it starts and stays true, so a stray write of false shows.
  struct Case {
    const char* what;
    bool attaches;
    std::string listing;
    bool result;
    std::string actual;
    bool mountedHereBefore;
    bool mountedHereAfter;
  };
  // The attaching row must come first, because FailAttach leaves the attach status at 1 for the
  // rest of the test. That row also has an unusual outcome: the tool attached the image, so
  // mountedHere becomes true, yet the result is false because there is no mount point to return.
  const Case cases[] = {
      {"attached by the call", true, "", false, "", false, true},
      {"attached already", false, attachedAtA, true, "/Volumes/A", true, false},
      {"attached nowhere", false, Plist("<dict><key>images</key><array/></dict>"), false, "", true,
       true},
  };
  for (const Case& c : cases) {
    if (!c.attaches) FailAttach(c.listing);
    setenv("ARGS_RECORDER_FILE_attach", (dir_ + "/attach-args").c_str(), 1);
    setenv("ARGS_RECORDER_FILE_info", (dir_ + "/info-args").c_str(), 1);
    // Removes the previous row's record, so that the checks below speak about this row alone. The
    // file need not exist, hence the ignored result.
    std::remove((dir_ + "/info-args").c_str());
    vorbtest::UtilityLogCapture log;
    // The mount point stays empty on purpose; it reaches the tool as an empty last argument, which
    // is the lone line break at the end of the expected record.
    std::string mountPoint, actual = "old";
    bool mountedHere = c.mountedHereBefore;
    EXPECT_EQ(
        FileUtils::MountDmgAtPath("/x/a.dmg", mountPoint, actual, false, mountedHere, nullptr),
        c.result)
        << c.what;
    EXPECT_EQ(actual, c.actual) << c.what;
    EXPECT_EQ(mountedHere, c.mountedHereAfter)
        << c.what << ": written only by an attach or a listed mount point";
    EXPECT_EQ(
        vorbtest::ReadFile(dir_ + "/attach-args"),
        "attach\n/x/"
        "a.dmg\n-noverify\n-noautoopen\n-nobrowse\n-noautofsck\n-readonly\n-quiet\n-mountpoint\n"
        "\n")
        << c.what;
    if (c.attaches) {
      EXPECT_TRUE(FileUtilsMessages(log).empty()) << c.what;
      // access gives 0 for a file that exists, so any other value proves that the info run did not
      // take place.
      EXPECT_NE(access((dir_ + "/info-args").c_str(), F_OK), 0)
          << c.what << ": no listing after an attach";
    } else {
      EXPECT_EQ(FileUtilsMessages(log), std::vector<std::string>{kNote}) << c.what;
      EXPECT_EQ(vorbtest::ReadFile(dir_ + "/info-args"), "info\n-plist\n") << c.what;
    }
  }
}

// The listing is searched by path meaning, not by text: "/x/./a.dmg/" matches "/x/a.dmg". A list
// item that is no dictionary and an image with another path are passed over. Within the match, an
// entity without a mount point and one with an integer are skipped, and the first text wins, so
// /Volumes/A is returned and not /Volumes/A2.
TEST_F(DiskImageTool, FindsTheImageAlreadyAttachedElsewhere) {
  FailAttach(
      Plist("<dict><key>images</key><array>"
            "<string>not an image</string>" +
            Image("/x/b.dmg",
                  "<array><dict><key>mount-point</key><string>/Volumes/B</string></dict></array>") +
            Image("/x/./a.dmg/",
                  "<array><dict><key>content-hint</key><string>GUID</string></dict>"
                  "<dict><key>mount-point</key><integer>3</integer></dict>"
                  "<dict><key>mount-point</key><string>/Volumes/A</string></dict>"
                  "<dict><key>mount-point</key><string>/Volumes/A2</string></dict></array>") +
            "</array></dict>"));
  // Sends the info arguments to a file of their own; otherwise they would replace the attach
  // arguments that the last check reads.
  setenv("ARGS_RECORDER_FILE_info", (dir_ + "/info-args").c_str(), 1);
  vorbtest::UtilityLogCapture log;
  std::string mountPoint = "/Volumes/pkg", actual = "old";
  // Starts as true, because finding an existing mount must actively set it to false: the call did
  // not attach this image.
  bool mountedHere = true;
  EXPECT_TRUE(
      FileUtils::MountDmgAtPath("/x/a.dmg", mountPoint, actual, false, mountedHere, nullptr));
  EXPECT_EQ(actual, "/Volumes/A");
  EXPECT_FALSE(mountedHere);
  EXPECT_EQ(FileUtilsMessages(log), std::vector<std::string>{kNote});
  EXPECT_EQ(vorbtest::ReadFile(dir_ + "/info-args"), "info\n-plist\n");
  EXPECT_EQ(vorbtest::ReadFile(args_).rfind("attach\n/x/a.dmg\n", 0), 0u);
}

// The info run succeeds here but yields no mount point. The result is false, the output is
// emptied, and mountedHere keeps the caller's value.
TEST_F(DiskImageTool, ListingsThatDoNotNameAMountPointFailWithTheNoteOnly) {
  // Valid entities, so that the case with /x/other.dmg fails on its path alone.
  const std::string withMount =
      "<array><dict><key>mount-point</key><string>/Volumes/A</string></dict></array>";
  // The cases go one level deeper each time: no text, no property list, wrong root, no images,
  // images of the wrong type, no images listed, another image, a path that is no text, then
  // entities of the wrong type. The last one keeps 60 characters of an entry, which ends inside
  // the second key after "<key>sys", so the XML is broken.
  const std::string listings[] = {
      "",
      "not a property list",
      Plist("<array/>"),
      Plist("<dict/>"),
      Plist("<dict><key>images</key><dict/></dict>"),
      Plist("<dict><key>images</key><array/></dict>"),
      Plist("<dict><key>images</key><array>" + Image("/x/other.dmg", withMount) +
            "</array></dict>"),
      Plist("<dict><key>images</key><array><dict><key>image-path</key><integer>1</integer></dict></"
            "array></dict>"),
      Plist("<dict><key>images</key><array>" + Image("/x/a.dmg", "<dict/>") + "</array></dict>"),
      Plist("<dict><key>images</key><array>" +
            Image("/x/a.dmg", "<array><string>/V</string></array>") + "</array></dict>"),
      Plist("<dict><key>images</key><array>" + Image("/x/a.dmg", withMount).substr(0, 60)),
  };
  for (const std::string& listing : listings) {
    FailAttach(listing);
    // A new capture for each listing, so the note is expected exactly once per round.
    vorbtest::UtilityLogCapture log;
    std::string mountPoint = "/Volumes/pkg", actual = "old";
    bool mountedHere = true;
    EXPECT_FALSE(
        FileUtils::MountDmgAtPath("/x/a.dmg", mountPoint, actual, false, mountedHere, nullptr))
        << listing;
    EXPECT_EQ(actual, "") << listing;
    EXPECT_TRUE(mountedHere) << listing;
    EXPECT_EQ(FileUtilsMessages(log), std::vector<std::string>{kNote}) << listing;
  }
}

// The listing is one that would succeed with status 0. Ending with status 2 makes the library
// disregard it and log the second line.
TEST_F(DiskImageTool, AFailingListingGivesItsLine) {
  FailAttach(Plist("<dict><key>images</key><array>" +
                   Image("/x/a.dmg",
                         "<array><dict><key>mount-point</key><string>/V</string></dict></array>") +
                   "</array></dict>"),
             2);
  vorbtest::UtilityLogCapture log;
  std::string mountPoint = "/Volumes/pkg", actual = "old";
  bool mountedHere = false;
  EXPECT_FALSE(
      FileUtils::MountDmgAtPath("/x/a.dmg", mountPoint, actual, false, mountedHere, nullptr));
  EXPECT_EQ(actual, "");
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // comma in the list would split the macro's arguments.
  EXPECT_EQ(FileUtilsMessages(log), (std::vector<std::string>{kNote, kNotFound}));
}

// A Linux pipe holds 64 KiB by default, so a tool printing this much blocks until the library
// reads while it runs. The wanted image comes last, so a listing cut short anywhere fails the
// test.
TEST_F(DiskImageTool, ReadsAMegabyteOfListingToItsEnd) {
  std::string images;
  // The size ends the loop, not the counter, which only makes the paths differ. At about a hundred
  // bytes per entry this gives some ten thousand images.
  for (int i = 0; images.size() < (1u << 20); ++i)
    images += Image("/x/other" + std::to_string(i) + ".dmg", "<array/>");
  FailAttach(
      Plist("<dict><key>images</key><array>" + images +
            Image("/x/a.dmg",
                  "<array><dict><key>mount-point</key><string>/Volumes/A</string></dict></array>") +
            "</array></dict>"));
  std::string mountPoint = "/Volumes/pkg", actual;
  bool mountedHere = true;
  EXPECT_TRUE(
      FileUtils::MountDmgAtPath("/x/a.dmg", mountPoint, actual, false, mountedHere, nullptr));
  EXPECT_EQ(actual, "/Volumes/A");
  EXPECT_FALSE(mountedHere);
}

// A tool that cannot be started counts as a failed run: the attach gives the note, the info run
// gives the second line, and the unmount gives its own.
TEST_F(DiskImageTool, WithoutTheToolNothingMountsOrUnmounts) {
  platform::SetSetting(platform::settings::kHdiutilPath, dir_ + "/no-such-tool");
  vorbtest::UtilityLogCapture log;
  std::string mountPoint = "/Volumes/pkg", actual = "old";
  bool mountedHere = true;
  EXPECT_FALSE(
      FileUtils::MountDmgAtPath("/x/a.dmg", mountPoint, actual, false, mountedHere, nullptr));
  EXPECT_EQ(actual, "");
  EXPECT_TRUE(mountedHere);
  EXPECT_FALSE(FileUtils::UnmountDmgAtPath("/Volumes/pkg", nullptr));
  EXPECT_EQ(FileUtilsMessages(log),
            (std::vector<std::string>{kNote, kNotFound, "Error Failed to unmount"}));
}

TEST_F(DiskImageTool, DetachesWithTheExactArgumentsAndReportsTheToolsStatus) {
  vorbtest::UtilityLogCapture log;
  EXPECT_TRUE(FileUtils::UnmountDmgAtPath("/Volumes/pkg", nullptr));
  EXPECT_EQ(vorbtest::ReadFile(args_), "detach\n/Volumes/pkg\n-quiet\n");
  EXPECT_TRUE(log.lines().empty());
  // The plain status variable applies to the detach run, which has none of its own.
  setenv("ARGS_RECORDER_STATUS", "1", 1);
  EXPECT_FALSE(FileUtils::UnmountDmgAtPath("/Volumes/pkg", nullptr));
  EXPECT_EQ(FileUtilsMessages(log), std::vector<std::string>{"Error Failed to unmount"});
}

// --- Bundle executables --------------------------------------------------------

class BundleExecutable : public ::testing::Test {
 protected:
  // Leaves out Info.plist or the executable when its text is empty. The bundle folder must not
  // exist yet, or the first mkdir fails. A failed ASSERT leaves only this helper, not the calling
  // test.
  void MakeBundle(const std::string& infoPlist, const std::string& executable = "App") {
    ASSERT_EQ(mkdir(bundle_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((bundle_ + "/Contents").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((bundle_ + "/Contents/MacOS").c_str(), 0755), 0);
    if (!infoPlist.empty()) vorbtest::WriteFile(bundle_ + "/Contents/Info.plist", infoPlist);
    if (!executable.empty())
      vorbtest::WriteFile(bundle_ + "/Contents/MacOS/" + executable, "#!/bin/sh\n");
  }
  // Only the folder around the bundle is created here; X.app itself is left to MakeBundle, so a
  // test can remove and rebuild it.
  const std::string bundle_ = vorbtest::MakeTempDir("bundles") + "/X.app";
};

TEST_F(BundleExecutable, NamesTheExecutableInContentsMacOS) {
  MakeBundle(Plist("<dict><key>CFBundleExecutable</key><string>App</string></dict>"));
  std::string path;
  EXPECT_TRUE(FileUtils::GetBundleExecutablePath(bundle_, path));
  EXPECT_EQ(path, bundle_ + "/Contents/MacOS/App");
  // Cleared so that the second check cannot pass on the first call's answer. The trailing
  // separator must not appear twice in the result.
  path.clear();
  EXPECT_TRUE(FileUtils::GetBundleExecutablePath(bundle_ + "/", path));
  EXPECT_EQ(path, bundle_ + "/Contents/MacOS/App");
}

TEST_F(BundleExecutable, FailsWithoutAUsableExecutableAndKeepsThePath) {
  // Each row spoils one thing and must leave the output alone. "../MacOS/App" leads to a file that
  // does exist, so it is refused for the separator in the name, not for a lacking file. Likewise
  // ".." names the existing Contents folder.
  struct Case {
    const char* what;
    std::string plist;
    std::string executable;
  } const cases[] = {
      {"no Info.plist", "", "App"},
      {"not a property list", "garbage", "App"},
      {"not a dictionary", Plist("<array/>"), "App"},
      {"no name", Plist("<dict/>"), "App"},
      {"a name that is no text",
       Plist("<dict><key>CFBundleExecutable</key><integer>1</integer></dict>"), "App"},
      {"an empty name", Plist("<dict><key>CFBundleExecutable</key><string></string></dict>"),
       "App"},
      {"a name with a folder",
       Plist("<dict><key>CFBundleExecutable</key><string>../MacOS/App</string></dict>"), "App"},
      {"a parent folder", Plist("<dict><key>CFBundleExecutable</key><string>..</string></dict>"),
       "App"},
      {"no such executable",
       Plist("<dict><key>CFBundleExecutable</key><string>Other</string></dict>"), "App"},
  };
  for (const Case& c : cases) {
    // MakeBundle needs a free path, so the previous row's bundle goes first.
    vorbtest::RemoveTree(bundle_);
    MakeBundle(c.plist, c.executable);
    std::string path = "kept";
    EXPECT_FALSE(FileUtils::GetBundleExecutablePath(bundle_, path)) << c.what;
    EXPECT_EQ(path, "kept") << c.what;
  }
  // The last row's bundle is still there: these calls name an absent folder, a regular file in
  // place of a bundle, and no path at all.
  std::string path = "kept";
  EXPECT_FALSE(FileUtils::GetBundleExecutablePath(bundle_ + "/missing.app", path));
  EXPECT_FALSE(FileUtils::GetBundleExecutablePath(bundle_ + "/Contents/Info.plist", path));
  EXPECT_FALSE(FileUtils::GetBundleExecutablePath("", path));
  EXPECT_EQ(path, "kept");
}

// An Info.plist that is no regular file is no property list: a FIFO that
// nobody writes must not hang the call.
TEST_F(BundleExecutable, AnInfoPlistThatIsAFifoIsRefusedAtOnce) {
  // An empty text writes no Info.plist, which leaves the name free for the FIFO.
  MakeBundle("");
  ASSERT_EQ(mkfifo((bundle_ + "/Contents/Info.plist").c_str(), 0600), 0);
  // A child with a time limit turns a hanging call into a failed check instead of a test program
  // that stops.
  const int status = vorbtest::RunInChild(
      [this] {
        std::string path = "kept";
        // The condition of the choice is the whole && expression: 0 needs both a refusal and an
        // untouched path.
        return !FileUtils::GetBundleExecutablePath(bundle_, path) && path == "kept" ? 0 : 1;
      },
      std::chrono::seconds(10));
  EXPECT_EQ(status, 0) << "-1: the call never returned";
}

// --- Library versions ----------------------------------------------------------

// Fills a zeroed Mach-O name field with the bytes of `name` before its first
// NUL, at most the field's size: a name as long as the field has no NUL.
template <size_t kSize>
void SetName(char (&field)[kSize], const std::string& name) {
  // Relies on the field being zeroed beforehand: "__info_plist" has 12 bytes, so the last 4 of a
  // 16-byte field must already be NUL.
  std::memcpy(field, name.c_str(), strnlen(name.c_str(), kSize));
}

// Builds 32-bit Mach-O images: a header, then load commands, then data.
class MachOBuilder {
 public:
  // A segment with the named sections; each section's bytes follow the load
  // commands. Returns the index of its first section for later edits.
  void AddSegment(const char* segment,
                  const std::vector<std::pair<std::string, std::string>>& sections) {
    // Only records the segment; positions are worked out in Build. Segments appear in the image in
    // the order of these calls.
    segments_.push_back({segment, sections});
  }
  // These commands are written before all segments, whenever this is called.
  void AddOtherCommand() { others_ += 1; }

  // Sizes the commands first, because a section's offset counts from the start of the file and so
  // depends on everything before the data. It then fills commands and data side by side and puts
  // the header in front. It changes no member, so it can be called repeatedly.
  std::string Build() {
    using namespace VORBUtils::macho;
    std::string commands, data;
    uint32_t ncmds = 0;
    size_t commandsSize = 0;
    for (const Segment& s : segments_)
      commandsSize += sizeof(segment_command) + s.sections.size() * sizeof(section);
    // The 16 must match the size of the four words written below, or every section offset would be
    // wrong.
    commandsSize += others_ * 16;
    const size_t dataStart = sizeof(mach_header) + commandsSize;
    for (int i = 0; i < others_; ++i) {
      // The second word is the command's own size, by which a reader steps over it.
      uint32_t other[4] = {0x19, 16, 0, 0};
      commands.append(reinterpret_cast<const char*>(other), sizeof(other));
      ++ncmds;
    }
    for (const Segment& s : segments_) {
      segment_command command{};
      command.cmd = kSegmentCommand;
      // The size takes in the section headers that follow. With the 32-bit Mach-O sizes of 56 and
      // 68 bytes, one section gives 124.
      command.cmdsize =
          static_cast<uint32_t>(sizeof(segment_command) + s.sections.size() * sizeof(section));
      SetName(command.segname, s.name);
      command.nsects = static_cast<uint32_t>(s.sections.size());
      commands.append(reinterpret_cast<const char*>(&command), sizeof(command));
      for (const auto& [name, bytes] : s.sections) {
        section header{};
        SetName(header.sectname, name);
        SetName(header.segname, s.name);
        // Must be taken before the bytes are appended below. With "code" as the first section, the
        // second one starts 4 bytes after dataStart.
        header.offset = static_cast<uint32_t>(dataStart + data.size());
        header.size = static_cast<uint32_t>(bytes.size());
        commands.append(reinterpret_cast<const char*>(&header), sizeof(header));
        data += bytes;
      }
      ++ncmds;
    }
    // Comes first in the file but is filled last, when the number and size of the commands are
    // known.
    mach_header header{};
    header.magic = kMagic;
    header.cputype = 7;
    header.filetype = 6;
    header.ncmds = ncmds;
    header.sizeofcmds = static_cast<uint32_t>(commands.size());
    return std::string(reinterpret_cast<const char*>(&header), sizeof(header)) + commands + data;
  }

 private:
  struct Segment {
    std::string name;
    std::vector<std::pair<std::string, std::string>> sections;
  };
  std::vector<Segment> segments_;
  int others_ = 0;
};

std::string VersionPlist(const std::string& version) {
  return Plist(
      "<dict><key>CFBundleIdentifier</key><string>lib</string><key>CFBundleVersion</key><string>" +
      version + "</string></dict>");
}

// Offsets into a built image with one "__TEXT" segment.
constexpr size_t kFirstCommand = sizeof(VORBUtils::macho::mach_header);
// These positions hold only for an image whose first command is the segment, so not after
// AddOtherCommand. With a header of 28 bytes, nsects lies at 28 + 48 = 76 and the first section
// header at 28 + 56 = 84.
constexpr size_t kNsects = kFirstCommand + offsetof(VORBUtils::macho::segment_command, nsects);
constexpr size_t kCmdsize = kFirstCommand + offsetof(VORBUtils::macho::segment_command, cmdsize);
constexpr size_t kFirstSection = kFirstCommand + sizeof(VORBUtils::macho::segment_command);
constexpr size_t kSectionSize = kFirstSection + offsetof(VORBUtils::macho::section, size);
constexpr size_t kSectionOffset = kFirstSection + offsetof(VORBUtils::macho::section, offset);

// Overwrites four bytes in the machine's own byte order; all four must lie inside the image.
// Copying avoids any demand on alignment.
void Put32(std::string& image, size_t at, uint32_t value) {
  std::memcpy(&image[at], &value, sizeof(value));
}

class LibraryVersion : public ::testing::Test {
 protected:
  // Writes the image and reads its version, starting from 7.7.7.7.
  bool Read(const std::string& image) {
    vorbtest::WriteFile(path_, image);
    // The sevens show which components a call wrote: one that was not parsed still reads 7.
    version_ = StringUtils::PackageVersion{{7, 7, 7, 7}};
    return FileUtils::GetDynamicLibraryVersion(path_, version_, nullptr);
  }
  std::vector<int> Components() const {
    return {version_.components[0], version_.components[1], version_.components[2],
            version_.components[3]};
  }
  // The two blanks before "version" belong to the logged text.
  std::string NotFound() const { return "Error Failed to get the dylib " + path_ + "  version"; }

  const std::string path_ = vorbtest::MakeTempDir("dylibs") + "/libx.dylib";
  StringUtils::PackageVersion version_{};
};

// The reader must step over the unknown command and ignore the property list in __DATA, which
// would give 1.2.3.4. "9.0.1" has three parts, so the fourth component keeps its 7.
TEST_F(LibraryVersion, ReadsTheEmbeddedBundleVersion) {
  MachOBuilder builder;
  builder.AddOtherCommand();
  builder.AddSegment("__DATA", {{"__info_plist", VersionPlist("1.2.3.4")}});
  builder.AddSegment("__TEXT", {{"__text", "code"}, {"__info_plist", VersionPlist("9.0.1")}});
  vorbtest::UtilityLogCapture log;
  EXPECT_TRUE(Read(builder.Build()));
  EXPECT_EQ(Components(), (std::vector<int>{9, 0, 1, 7}));
  EXPECT_EQ(FileUtilsMessages(log),
            std::vector<std::string>{"Version for the dylib " + path_ + " successfully obtained"});
}

// The first component becomes 0 and parsing stops there, but the result is still true.
TEST_F(LibraryVersion, AVersionWithoutDigitsStillCountsAsFound) {
  MachOBuilder builder;
  builder.AddSegment("__TEXT", {{"__info_plist", VersionPlist("abc")}});
  EXPECT_TRUE(Read(builder.Build()));
  EXPECT_EQ(Components(), (std::vector<int>{0, 7, 7, 7}));
}

// Neither an array nor unreadable text ends the search; the third segment supplies 2.5.
TEST_F(LibraryVersion, APropertyListThatIsNoDictionaryLetsTheWalkGoOn) {
  MachOBuilder builder;
  builder.AddSegment("__TEXT", {{"__info_plist", Plist("<array><string>9.9</string></array>")}});
  builder.AddSegment("__TEXT", {{"__info_plist", "not a property list"}});
  builder.AddSegment("__TEXT", {{"__info_plist", VersionPlist("2.5")}});
  EXPECT_TRUE(Read(builder.Build()));
  EXPECT_EQ(Components(), (std::vector<int>{2, 5, 7, 7}));
}

// The counterpart of the test before: once a dictionary is found the search is over, even though
// the next segment holds a usable version.
TEST_F(LibraryVersion, ADictionaryWithoutATextVersionEndsTheWalk) {
  MachOBuilder builder;
  builder.AddSegment(
      "__TEXT",
      {{"__info_plist", Plist("<dict><key>CFBundleVersion</key><integer>3</integer></dict>")}});
  builder.AddSegment("__TEXT", {{"__info_plist", VersionPlist("2.5")}});
  vorbtest::UtilityLogCapture log;
  EXPECT_FALSE(Read(builder.Build()));
  EXPECT_EQ(Components(), (std::vector<int>{7, 7, 7, 7}));
  EXPECT_EQ(FileUtilsMessages(log), std::vector<std::string>{NotFound()});
}

// Files that hold no version, well-formed or damaged: never a read outside
// the file (the sanitizers watch), always the not-found line.
TEST_F(LibraryVersion, FilesWithoutAReadableVersionGiveTheNotFoundLine) {
  // Every damaged image below is a copy of this one with a single field changed, so a failure
  // points at that field.
  MachOBuilder plain;
  plain.AddSegment("__TEXT", {{"__info_plist", VersionPlist("9.0.1")}});
  const std::string good = plain.Build();
  MachOBuilder noSection;
  // Holds a version property list, but in a section of another name: the name decides, not the
  // content.
  noSection.AddSegment("__TEXT", {{"__text", "code"}, {"__cstring", VersionPlist("9.0.1")}});
  std::string sixtyFour = good;
  Put32(sixtyFour, 0, 0xFEEDFACF);
  std::string universal = good;
  // On a little-endian machine this is stored as CA FE BA BE, the first bytes of a universal file.
  Put32(universal, 0, 0xBEBAFECA);
  std::string zeroSize = good, hugeSize = good, shortSegment = good, manySections = good,
              wrappingSections = good;
  // A reader that advanced by this size would stay on the same command for ever.
  Put32(zeroSize, kCmdsize, 0);
  // In 32-bit arithmetic 28 + 0xFFFFFFF0 wraps to 12, a position that looks valid.
  Put32(hugeSize, kCmdsize, 0xFFFFFFF0);
  Put32(shortSegment, kCmdsize, 8);
  // Two section headers need 56 + 2 * 68 = 192 bytes, but the command has only 124.
  Put32(manySections, kNsects, 2);
  // 0x04000000 headers of 68 bytes are 2^32 + 2^28 bytes, more than 32 bits can hold.
  Put32(wrappingSections, kNsects, 0x04000000);
  std::string pastEnd = good, wrapping = good, offsetPastEnd = good;
  Put32(pastEnd, kSectionSize, static_cast<uint32_t>(good.size()));
  // Added to the section's offset of 152 in 32 bits, this wraps to 151, which lies inside the
  // file.
  Put32(wrapping, kSectionSize, 0xFFFFFFFF);
  Put32(offsetPastEnd, kSectionOffset, 0xFFFFFF00);
  std::string manyCommands = good;
  Put32(manyCommands, offsetof(VORBUtils::macho::mach_header, ncmds), 0xFFFFFFFF);
  // The test program itself is an ELF file.
  const std::string elf = vorbtest::ReadFile("/proc/self/exe");

  // The cut lengths fall inside a structure: 20 bytes are less than the header's 28, and 30 bytes
  // past the header are less than a segment command's 56.
  const std::pair<const char*, std::string> cases[] = {
      {"64-bit", sixtyFour},
      {"universal", universal},
      {"ELF", elf},
      {"no __info_plist", noSection.Build()},
      {"truncated header", good.substr(0, 20)},
      {"truncated command", good.substr(0, kFirstCommand + 30)},
      {"cmdsize 0", zeroSize},
      {"cmdsize huge", hugeSize},
      {"cmdsize below a segment", shortSegment},
      {"nsects past the command", manySections},
      {"nsects wrapping", wrappingSections},
      {"section past the end", pastEnd},
      {"section size wrapping", wrapping},
      {"section offset past the end", offsetPastEnd},
      {"text", "abc"},
  };
  for (const auto& [what, image] : cases) {
    vorbtest::UtilityLogCapture log;
    EXPECT_FALSE(Read(image)) << what;
    EXPECT_EQ(Components(), (std::vector<int>{7, 7, 7, 7})) << what;
    EXPECT_EQ(FileUtilsMessages(log), std::vector<std::string>{NotFound()}) << what;
  }
  // More commands announced than present: the walk ends at the file's end,
  // after the segment that holds the version.
  EXPECT_TRUE(Read(manyCommands));
}

// An empty file and a FIFO can be opened but not mapped, so they give the map line; only the
// absent file gives the open line.
TEST_F(LibraryVersion, UnreadableFilesGiveTheirLines) {
  vorbtest::UtilityLogCapture log;
  EXPECT_FALSE(Read(""));
  const std::string missing = path_ + ".missing";
  // Called directly, because Read would create the file first.
  EXPECT_FALSE(FileUtils::GetDynamicLibraryVersion(missing, version_, nullptr));
  // A FIFO that nobody writes does not hang the call.
  const std::string fifo = path_ + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(FileUtils::GetDynamicLibraryVersion(fifo, version_, nullptr));
  EXPECT_EQ(FileUtilsMessages(log),
            (std::vector<std::string>{
                "Error Failed map the dylib " + path_ + " while getting its version",
                "Error Failed open the dylib " + missing + " while getting its version",
                "Error Failed map the dylib " + fifo + " while getting its version"}));
}

}  // namespace
