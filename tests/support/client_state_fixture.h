// Loading the client's state in the test process: a client data directory of
// the test's own, a fake clock, and the process's values put back around each
// test. Nothing answers on the GUI RPC port unless a test starts a client.
#ifndef VANTREL_TESTS_SUPPORT_CLIENT_STATE_FIXTURE_H
#define VANTREL_TESTS_SUPPORT_CLIENT_STATE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "support/fake_clock.h"
#include "support/scratch_dir.h"

// The client_state.xml of the sandbox's project, named projectName.
std::string stateNamed(const std::string& projectName);

class ClientStateLoad : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The name the loaded state gives the sandbox's project ("" for none).
  std::string projectName();

  ScratchDir dir;
  FakeClock clock;
  FakeClockGuard clockGuard{clock};
};

#endif
