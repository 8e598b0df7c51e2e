// The result writer where the system refuses its writes: under a file-size
// limit, which only POSIX systems can set on a process (a forked child, so the
// limit ends with it), and on the full device; apart from the result writer's
// other tests, which run on every system.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "output/result_writer.h"
#include "support/scratch_dir.h"
#include "support/stderr_capture.h"

// A short write loses exactly the records of that flush: the buffer is emptied
// anyway, so they are not written again in front of the next records.
TEST(ResultWriter, ShortWriteDropsThatFlushOnly) {
  ScratchDir dir;
  std::string path = dir.file("out");
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    ResultWriter writer;
    if (resultWriterOpen(writer, path.c_str(), "wb") != 0) _exit(2);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit small = limit;
    small.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &small);
    resultWriterAppendText(writer, "AAAAAAAAAAAAAAAAAAAA\n");
    int failed = resultWriterFlush(writer);
    setrlimit(RLIMIT_FSIZE, &limit);
    resultWriterAppendText(writer, "B\n");
    int ok = resultWriterFlush(writer);
    _exit(failed != 0 && ok == 0 ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(path), "AAAAAAAAAAB\n");
}

// A failed write to the process's result file is logged once, by the flush
// that receives it; the next flush has nothing new and leaves the file alone.
TEST(ResultWriter, FailedFlushOfTheResultFileIsLoggedOnce) {
  resultWriterClose(resultFile());
  ASSERT_EQ(resultWriterOpen(resultFile(), "/dev/full", "wb"), 0);
  std::string log;
  {
    StderrCapture capture;
    resultWriterAppendText(resultFile(), "record\n");
    resultFlush();
    resultFlush();
    log = capture.text();
  }
  resultWriterClose(resultFile());
  size_t first = log.find(" Erreur ecriture resultat: ");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(" Erreur ecriture resultat: ", first + 1), std::string::npos) << log;
}
