#include <gtest/gtest.h>

#include <functional>

#include "platform/paths/PathRules.h"
#include "platform/users/Users.h"
#include "tests/support/CaseName.h"

namespace {

struct Case {
  // Used only in the failure message, to tell the rows apart.
  const char* operation;
  std::function<std::string(const std::string&)> apply;
  const char* input;
  const char* expected;
};

class PathRules : public ::testing::TestWithParam<Case> {};

TEST_P(PathRules, FollowThePlatformStringRules) {
  const Case& c = GetParam();
  EXPECT_EQ(c.apply(c.input), c.expected) << c.operation << "(\"" << c.input << "\")";
}

auto Append(const char* component) {
  return [component](const std::string& path) {
    return platform::AppendingPathComponent(path, component);
  };
}
const auto DeleteLast = [](const std::string& p) { return platform::DeletingLastPathComponent(p); };
const auto Last = [](const std::string& p) { return platform::LastPathComponent(p); };
const auto Extension = [](const std::string& p) { return platform::PathExtension(p); };
const auto DeleteExtension = [](const std::string& p) {
  return platform::DeletingPathExtension(p);
};
const auto Standard = [](const std::string& p) { return platform::StandardizingPath(p); };
const auto AddTiff = [](const std::string& p) {
  return platform::AppendingPathExtension(p, "tiff").value_or("<none>");
};

INSTANTIATE_TEST_SUITE_P(
    Table, PathRules,
    ::testing::Values(
        Case{"append", Append("scratch.tiff"), "/tmp", "/tmp/scratch.tiff"},
        Case{"append", Append("scratch.tiff"), "/tmp/", "/tmp/scratch.tiff"},
        Case{"append", Append("scratch.tiff"), "/", "/scratch.tiff"},
        Case{"append", Append("scratch.tiff"), "", "scratch.tiff"},
        Case{"append", Append(""), "/tmp//a/", "/tmp/a"},
        Case{"append", Append("b//c/"), "a", "a/b/c"},
        Case{"deleteLast", DeleteLast, "/tmp/scratch.tiff", "/tmp"},
        Case{"deleteLast", DeleteLast, "/tmp/lock/", "/tmp"},
        Case{"deleteLast", DeleteLast, "/tmp/", "/"}, Case{"deleteLast", DeleteLast, "/tmp", "/"},
        Case{"deleteLast", DeleteLast, "/", "/"},
        Case{"deleteLast", DeleteLast, "scratch.tiff", ""},
        Case{"last", Last, "/tmp/scratch.tiff", "scratch.tiff"}, Case{"last", Last, "/tmp/", "tmp"},
        Case{"last", Last, "scratch///", "scratch"}, Case{"last", Last, "/", "/"},
        Case{"last", Last, "", ""}, Case{"extension", Extension, "/tmp/scratch.tiff", "tiff"},
        Case{"extension", Extension, ".scratch.tiff", "tiff"},
        Case{"extension", Extension, "/tmp/scratch", ""}, Case{"extension", Extension, "/tmp/", ""},
        Case{"extension", Extension, "/tmp/scratch..tiff", "tiff"},
        Case{"extension", Extension, "/tmp/.tiff", ""}, Case{"extension", Extension, "/a.b/c", ""},
        Case{"deleteExtension", DeleteExtension, "/tmp/scratch.tiff", "/tmp/scratch"},
        Case{"deleteExtension", DeleteExtension, "/tmp/", "/tmp"},
        Case{"deleteExtension", DeleteExtension, "scratch.bundle/", "scratch"},
        Case{"deleteExtension", DeleteExtension, "scratch..tiff", "scratch."},
        Case{"deleteExtension", DeleteExtension, ".tiff", ".tiff"},
        Case{"deleteExtension", DeleteExtension, "/", "/"},
        Case{"addExtension", AddTiff, "/tmp/scratch.old", "/tmp/scratch.old.tiff"},
        Case{"addExtension", AddTiff, "/tmp/scratch.", "/tmp/scratch..tiff"},
        Case{"addExtension", AddTiff, "/tmp/", "/tmp.tiff"},
        Case{"addExtension", AddTiff, "scratch", "scratch.tiff"},
        Case{"addExtension", AddTiff, "", "<none>"}, Case{"addExtension", AddTiff, "/", "<none>"},
        Case{"standard", Standard, "/a//b/./c/", "/a/b/c"},
        Case{"standard", Standard, "/a/b/../c", "/a/c"},
        Case{"standard", Standard, "/a/../../b", "/b"}, Case{"standard", Standard, "/..", "/"},
        Case{"standard", Standard, "//", "/"}, Case{"standard", Standard, "a/../b/", "a/../b"},
        Case{"standard", Standard, "./a/.", "a"}, Case{"standard", Standard, "./", "."},
        Case{"standard", Standard, "", ""}, Case{"standard", Standard, "a~/b", "a~/b"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return vorbtest::CaseName(info.param.operation, info.index);
    });

// These differ from the component functions in the table above. A bare name has the folder "."
// here, where DeletingLastPathComponent gives "", and an empty path gives "." for both parts.
// Repeated slashes before the last component go, but leading ones stay: "//a//b" has the folder
// "//a".
TEST(PathRulesPosix, DirNameAndBaseNameAnswerAsLibgen) {
  struct Case {
    const char* path;
    const char* dir;
    const char* base;
  } cases[] = {
      {"/a/b/c", "/a/b", "c"}, {"a/b/", "a", "b"}, {"a//b//", "a", "b"}, {"a", ".", "a"},
      {"/a", "/", "a"},        {"/", "/", "/"},    {"///", "/", "/"},    {"", ".", "."},
      {"//a//b", "//a", "b"},  {"/a/", "/", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::PosixDirName(c.path), c.dir) << c.path;
    EXPECT_EQ(platform::PosixBaseName(c.path), c.base) << c.path;
  }
}

TEST(PathRulesBase, OnlyAbsolutePathsBelowTheRootAreUsableBaseFolders) {
  EXPECT_TRUE(platform::IsUsableBaseFolder("/home/u"));
  EXPECT_TRUE(platform::IsUsableBaseFolder("/h/"));
  EXPECT_FALSE(platform::IsUsableBaseFolder(""));
  EXPECT_FALSE(platform::IsUsableBaseFolder("/"));
  // The root spelled with more slashes is still the root.
  EXPECT_FALSE(platform::IsUsableBaseFolder("//"));
  EXPECT_FALSE(platform::IsUsableBaseFolder("home/u"));
}

TEST(PathRulesBase, PlainFileNamesHoldNoSlashAndNoDotDot) {
  EXPECT_TRUE(platform::IsPlainFileName("nmb.db"));
  EXPECT_TRUE(platform::IsPlainFileName(".hidden"));
  EXPECT_FALSE(platform::IsPlainFileName(""));
  EXPECT_FALSE(platform::IsPlainFileName("a/b"));
  EXPECT_FALSE(platform::IsPlainFileName(".."));
  // Two dots in a row are refused anywhere in the name, not only as the whole name; a single
  // leading dot is fine.
  EXPECT_FALSE(platform::IsPlainFileName("x..y"));
  EXPECT_FALSE(platform::IsPlainFileName("/"));
}

// Joining these would give "/tmp/a.b/c", which adds a component instead of an extension.
TEST(PathRulesExtension, RefusesAnExtensionWithASlash) {
  EXPECT_FALSE(platform::AppendingPathExtension("/tmp/a", "b/c"));
}

TEST(PathRulesStandard, ExpandsALeadingTildeToTheHomeFolder) {
  const std::string home = platform::EffectiveUserHome();
  ASSERT_FALSE(home.empty());
  EXPECT_EQ(platform::StandardizingPath("~"), home);
  EXPECT_EQ(platform::StandardizingPath("~/x//y/"), home + "/x/y");
  std::optional<platform::UserAccount> root = platform::LookupUser(uid_t{0});
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(platform::StandardizingPath("~" + root->name + "/z"),
            platform::StandardizingPath(root->home + "/z"));
  EXPECT_EQ(platform::StandardizingPath("~no-such-user-here/z"), "~no-such-user-here/z");
  EXPECT_EQ(platform::ExpandingTildeInPath("~/a//b/"), home + "/a//b/") << "only the tilde changes";
  EXPECT_EQ(platform::ExpandingTildeInPath("a/~"), "a/~");
}

}  // namespace
