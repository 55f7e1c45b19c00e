/*
 * Wraps each test between loading a library and a release check before unloading.
 */
#include "tests/support/HostFixture.h"

namespace vorbhost {

void HostFixture::SetUp() { ASSERT_TRUE(host_.Load(libraryPath_)) << host_.error(); }

void HostFixture::TearDown() {
  EXPECT_EQ(host_.CheckReleases(), "");
  host_.Unload();
}

}  // namespace vorbhost
