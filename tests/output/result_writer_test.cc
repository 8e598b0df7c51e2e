/*
 * Checks that records gather in memory and reach the disk when flushed. The tests open a writer on
 * a scratch path, append, flush and read the file back; the open mode decides whether earlier
 * content survives.
 */
#include "output/result_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"

TEST(ResultWriter, RecordsReachTheFileOnlyAtFlush) {
  ScratchDir dir;
  ResultWriter writer;
  ASSERT_EQ(resultWriterOpen(writer, dir.file("out").c_str(), "wb"), 0);
  resultWriterAppendText(writer, "17;delai;x\n");
  EXPECT_EQ(readFile(dir.file("out")), "");
  EXPECT_EQ(resultWriterFlush(writer), 0);
  EXPECT_EQ(readFile(dir.file("out")), "17;delai;x\n");
  resultWriterAppendText(writer, "second\n");
  EXPECT_EQ(resultWriterFlush(writer), 0);
  EXPECT_EQ(readFile(dir.file("out")), "17;delai;x\nsecond\n");
}

TEST(ResultWriter, AppendModeKeepsEarlierRecordsAndFreshModeEmpties) {
  ScratchDir dir;
  writeFile(dir.file("out"), "old\n");
  {
    ResultWriter writer;
    ASSERT_EQ(resultWriterOpen(writer, dir.file("out").c_str(), "ab"), 0);
    resultWriterAppendText(writer, "new\n");
    // Flushed before the scope ends, so the read below does not depend on what the writer's
    // destruction does.
    EXPECT_EQ(resultWriterFlush(writer), 0);
  }
  EXPECT_EQ(readFile(dir.file("out")), "old\nnew\n");
  ResultWriter fresh;
  ASSERT_EQ(resultWriterOpen(fresh, dir.file("out").c_str(), "wb"), 0);
  // Nothing was appended, so opening with "wb" alone must have emptied the file.
  resultWriterClose(fresh);
  EXPECT_EQ(readFile(dir.file("out")), "");
}

// BOINC's error number for a failed fopen.
TEST(ResultWriter, OpenFailureGivesMinus108) {
  ResultWriter writer;
  EXPECT_EQ(resultWriterOpen(writer, "/no/such/dir/out", "wb"), -108);
}

TEST(ResultWriter, LongRecordsStayWhole) {
  ScratchDir dir;
  ResultWriter writer;
  ASSERT_EQ(resultWriterOpen(writer, dir.file("out").c_str(), "wb"), 0);
  // Makes one record of 300,011 bytes: ten in front, the digits and the newline.
  std::string series(300000, '7');
  resultWriterAppendText(writer, "1;conso|a;" + series + "\n");
  EXPECT_EQ(resultWriterFlush(writer), 0);
  EXPECT_EQ(readFile(dir.file("out")), "1;conso|a;" + series + "\n");
}
