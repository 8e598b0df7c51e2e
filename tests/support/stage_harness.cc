#include "support/stage_harness.h"

#include <gtest/gtest.h>

#include "client/client_link.h"
#include "client/client_state.h"
#include "output/result_writer.h"
#include "run/parameters.h"
#include "run/process_state.h"
#include "state/collection_state.h"

void resetStageState() {
  collectionState = CollectionState();
  runParams = RunParameters();
  currentTime = 0;
  processorModel.clear();
  hostIdSeen = 0;
  correctionFactor = 1.0;
  resourcesMap.clear();
  activeTaskList.clear();
  cpuLoadSum = 0.0;
  pendingUploadMap.clear();
  lastFailedRequestTime = 0;
  stateLoaded = false;
  ClientStateSource.clear();
  nonCpuIntensive = false;
  discardClientState();
}

ResultCapture::ResultCapture() {
  resultWriterClose(resultFile);
  EXPECT_EQ(resultWriterOpen(resultFile, dir_.file("out").c_str(), "wb"), 0);
}

ResultCapture::~ResultCapture() { resultWriterClose(resultFile); }

std::string ResultCapture::take() {
  resultFlush();
  std::string all = readFile(dir_.file("out"));
  std::string fresh = all.substr(taken_);
  taken_ = all.size();
  return fresh;
}

void writeTree(const std::string& root, const std::string& relativePath,
               const std::string& content) {
  std::string path = root + "/" + relativePath;
  makeDirectories(path.substr(0, path.rfind('/')));
  writeFile(path, content);
}
