/*
 * Gives each test a fresh start by resetting the process state before and after it and pointing
 * the client data directory at the fixture's own scratch folder in between.
 */
#include "support/client_state_fixture.h"

#include "client/client_state.h"
#include "state/process.h"
#include "support/process_reset.h"
#include "support/real_client.h"

std::string stateNamed(const std::string& projectName) {
  SandboxProject project;
  project.name = projectName;
  return sandboxClientState(project);
}

void ClientStateLoad::SetUp() {
  resetProcessState();  // nothing answers on its port
  runParams.clientDataDir = dir.path();
}

void ClientStateLoad::TearDown() { resetProcessState(); }

std::string ClientStateLoad::projectName() {
  std::string name;
  lookupProjectName("http://127.0.0.1/sandbox/", name);
  return name;
}
