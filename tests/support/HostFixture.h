#pragma once
// HostFixture: a GoogleTest fixture that drives a shared library through a
// TestHost.
//
// SetUp loads the library (the test fails when it cannot); TearDown checks the
// release ledger (every allocated reply given back exactly once, both ways)
// and unloads. Neither initialises nor finalises: each test does what it
// tests. Derive and pass the library's path:
//
//   class EntryPoints : public vorbhost::HostFixture {
//    protected:
//     EntryPoints() : HostFixture(QLTSIGNIN_LIBRARY_PATH) {}
//   };
//
// One test at a time, on the test's thread.

#include <gtest/gtest.h>

#include <string>

#include "host/TestHost.h"

namespace vorbhost {

class HostFixture : public ::testing::Test {
 protected:
  explicit HostFixture(std::string libraryPath) : libraryPath_(std::move(libraryPath)) {}

  void SetUp() override;
  void TearDown() override;

  TestHost& host() { return host_; }

 private:
  std::string libraryPath_;
  TestHost host_;
};

}  // namespace vorbhost
