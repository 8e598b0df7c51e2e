// Loading the client's state: the file is parsed once per pass, and a load
// that finds neither the file nor the client is reported and recorded as a
// failed request.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "client/client_link.h"
#include "client/client_state.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/client_state_fixture.h"
#include "support/fake_clock.h"
#include "support/process_reset.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"
#include "support/stderr_capture.h"

namespace {

TEST_F(ClientStateLoad, FileIsParsedOncePerPass) {
  writeFile(dir.file("client_state.xml"), stateNamed("First"));
  lastFailedRequestTime = clock.seconds() - 100;  // a file load leaves it alone
  ASSERT_TRUE(loadClientState());
  EXPECT_EQ(clientStateSource, ClientStateSource::kFile);
  EXPECT_TRUE(stateLoaded);
  EXPECT_EQ(lastFailedRequestTime, clock.seconds() - 100);
  EXPECT_EQ(projectName(), "First");

  // Until the pass is over the parsed copy answers, whatever the file holds.
  writeFile(dir.file("client_state.xml"), stateNamed("Second"));
  ASSERT_TRUE(loadClientState());
  EXPECT_EQ(projectName(), "First");

  stateLoaded = false;
  ASSERT_TRUE(loadClientState());
  EXPECT_EQ(projectName(), "Second");

  // A new cycle discards the document and loads again.
  writeFile(dir.file("client_state.xml"), stateNamed("Third"));
  discardClientState();
  ASSERT_TRUE(loadClientState());
  EXPECT_EQ(projectName(), "Third");
}

const std::regex kStateErrorLine(R"(Erreur reception state \(\d\d:\d\d:\d\d \(\d+\):\)\n$)");

TEST_F(ClientStateLoad, NoFileAndNoClientFailsAndRecordsTheFailure) {
  clientStateSource = ClientStateSource::kFile;
  StderrCapture captured;
  EXPECT_FALSE(loadClientState());
  EXPECT_FALSE(stateLoaded);
  EXPECT_EQ(clientStateSource, ClientStateSource::kFile);
  EXPECT_EQ(lastFailedRequestTime, clock.seconds());
  EXPECT_TRUE(std::regex_search(captured.text(), kStateErrorLine)) << captured.text();

  // The next attempt, a second later, waits out the request spacing first.
  clock.advanceSeconds(1);
  EXPECT_FALSE(loadClientState());
  EXPECT_EQ(clock.sleeps, std::vector<long long>{30000});
  EXPECT_EQ(lastFailedRequestTime, clock.seconds());
}

// The finished-work accounting falls back on the list of all results only,
// and says so in its own line, with the prefix in front.
TEST_F(ClientStateLoad, AllResultsFallbackFailsWithItsOwnLine) {
  StderrCapture captured;
  EXPECT_FALSE(loadClientState(StateFallback::kAllResults));
  EXPECT_FALSE(stateLoaded);
  EXPECT_EQ(lastFailedRequestTime, clock.seconds());
  EXPECT_TRUE(std::regex_search(captured.text(),
                                std::regex(R"(\d\d:\d\d:\d\d \(\d+\): Erreur reception state\n$)")))
      << captured.text();
}

}  // namespace
