// Lookups on client_state.xml: names that look like query syntax select
// exactly their own element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/client_link.h"
#include "client/client_state.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/process_reset.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"

namespace {

// Gives each test its own directory as the client's data directory, so the only state to be found
// is the file the test writes there.
class ClientStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();  // nothing answers on its port
    runParams().clientDataDir = dir.path();
  }
  void TearDown() override { resetProcessState(); }

  // A new pass comes first because, within one pass, the copy already parsed goes on answering;
  // the test below loads twice. The source is checked so that the lookups are known to run on the
  // file.
  void load(const std::string& clientState) {
    writeFile(dir.file("client_state.xml"), clientState);
    beginClientStatePass();
    ASSERT_TRUE(loadClientState());
    ASSERT_EQ(clientLink().clientStateSource, ClientStateSource::kFile);
  }

  ScratchDir dir;
};

// Quotes of either kind and both brackets could end a string or a condition early, "|" could join
// a second query, "$name" could read as a variable, and the last name must also survive XML
// escaping.
const std::vector<std::string> kHostileNames = {
    "it's",           "say \"hi\"",   "a]b",   "' or '1'='1", "\" or \"1\"=\"1",
    "x') or ('1'='1", "]|//app[name", "$name", "a&b<c>",
};

TEST_F(ClientStateFile, HostileNamesSelectExactlyTheirOwnElements) {
  // A plain element stands first in document order: a name that widened its
  // query would answer with it.
  SandboxProject project;
  project.masterUrl = "http://127.0.0.1/' or '1'='1/";
  project.apps.clear();
  project.apps.push_back(SandboxApp{"plain", "Plain", 100, "plain-platform", 1.0, "", ""});
  project.jobs.push_back(sandboxJob("plain_wu", "plain"));
  for (size_t i = 0; i < kHostileNames.size(); ++i) {
    // The index makes each answer unique: "]|//app[name" is number 6, so only "friendly 6" and
    // "platform-6" are right for it.
    std::string n = std::to_string(i);
    project.apps.push_back(
        SandboxApp{kHostileNames[i], "friendly " + n, 100, "platform-" + n, 1.0, "", ""});
    project.jobs.push_back(sandboxJob(kHostileNames[i], kHostileNames[i]));
    collectionState().dlAppMap[kHostileNames[i]] = "measured earlier";
  }
  load(sandboxClientState(project));

  std::string answer;
  lookupProjectName("http://127.0.0.1/' or '1'='1/", answer);
  EXPECT_EQ(answer, "Sandbox Project");
  // The address without its hostile tail is a different one and must not match as a prefix. The
  // empty answer also has to replace the "Sandbox Project" left by the lookup before.
  lookupProjectName("http://127.0.0.1/", answer);
  EXPECT_EQ(answer, "");
  for (size_t i = 0; i < kHostileNames.size(); ++i) {
    const std::string& name = kHostileNames[i];
    std::string n = std::to_string(i);
    lookupAppName(name, answer);
    EXPECT_EQ(answer, name) << "work unit " << name;
    lookupUserFriendlyName(name, answer);
    EXPECT_EQ(answer, "friendly " + n) << "app " << name;
    lookupAppVersion(name, 100, answer);
    EXPECT_EQ(answer, "platform-" + n) << "app version " << name;
  }

  // With only the plain elements present, the hostile names find nothing.
  project.apps.resize(1);
  // Element 0 of both lists is the plain one added first, so it alone remains.
  project.jobs.resize(1);
  load(sandboxClientState(project));
  // The answer still holds "platform-8" on entry, so the first check also shows that a lookup
  // finding nothing empties it.
  for (const std::string& name : kHostileNames) {
    lookupAppName(name, answer);
    EXPECT_EQ(answer, "") << "work unit " << name;
    lookupUserFriendlyName(name, answer);
    EXPECT_EQ(answer, "") << "app " << name;
    lookupAppVersion(name, 100, answer);
    EXPECT_EQ(answer, "") << "app version " << name;
    lookupProjectName(name, answer);
    EXPECT_EQ(answer, "") << "project " << name;
  }
}

}  // namespace
