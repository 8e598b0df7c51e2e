// Naming the database in messages, and a failed connection's message.
#include "records/database/database_url.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "records_test_support.h"

namespace {

TEST(DatabaseUrl, PrintableUrlDropsCredentialsAndParameters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"postgresql://user:s3cret@db.example.org:5433/boinc",
       "postgresql://db.example.org:5433/boinc"},
      {"postgres://u:p%40ss@h/db?password=s3cret&sslmode=require", "postgres://h/db"},
      {"postgresql:///records?host=/run/pg&user=x", "postgresql:///records"},
      {"postgresql://h", "postgresql://h"},
  };
  for (const auto& [url, printable] : cases) EXPECT_EQ(printableUrl(url), printable) << url;
  EXPECT_TRUE(isPostgresUrl("postgresql://h/db"));
  EXPECT_TRUE(isPostgresUrl("postgres://h/db"));
  EXPECT_FALSE(isPostgresUrl("/var/lib/boinc/records.sqlite"));
}

TEST(DatabaseUrl, PasswordsAreTakenOutOfMessages) {
  EXPECT_EQ(withoutPasswords("bad token \"pw%zz\" in pw%zz", "postgresql://u:pw%zz@h/db"),
            "bad token \"***\" in ***");
  EXPECT_EQ(withoutPasswords("x=abc y", "postgresql://h/db?sslmode=off&password=abc&user=u"),
            "x=*** y");
  EXPECT_EQ(withoutPasswords("no secret here", "postgresql://u@h/db"), "no secret here");
}

// A server that cannot be reached is worth a retry (3); a URL that libpq
// cannot even read will not work before someone mends it (4). Neither
// message shows the password.
TEST(DatabaseUrl, FailedConnectionTellsRetryFromMendAndKeepsThePasswordSecret) {
  ScratchDir scratch;
  const std::pair<std::string, int> cases[] = {
      {"postgresql://vantrel:s3cret-pw@127.0.0.1:1/records", 3},
      // libpq quotes what it cannot decode.
      {"postgresql://vantrel:s3cret-pw%zz@127.0.0.1:1/records", 4},
      {"postgresql://h/records?password=s3cret-pw%zz", 4},
      {"postgresql:///records?host=" + scratch.path() + "&password=s3cret-pw", 3},
  };
  for (const auto& [url, status] : cases) {
    ToolResult load = runTool({"load", url, "r", sourceData("sandbox-8-cycles.txt")});
    EXPECT_EQ(load.status, status) << load.standardError;
    EXPECT_NE(load.standardError.find("cannot connect"), std::string::npos) << load.standardError;
    EXPECT_EQ(load.standardError.find("s3cret-pw"), std::string::npos) << load.standardError;
  }
}

// The file of the libpq this test program links, as its memory map names it.
std::string loadedLibpq() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    size_t at = line.find('/');
    if (at != std::string::npos && line.find("/libpq.so", at) != std::string::npos) {
      return line.substr(at);
    }
  }
  return "";
}

// libpq is loaded only when a PostgreSQL database is named. Without it, such
// a load says what to install and exits 5 (an administrator mends it; 3
// would make the assimilator retry forever), while a load into SQLite never
// needs it. The library is hidden by a bind mount in a mount namespace of
// the tool's own, which needs root.
TEST(DatabaseUrl, WithoutLibpqOnlyPostgresLoadsFailAndSayWhat) {
  if (geteuid() != 0) GTEST_SKIP() << "hiding libpq takes a mount namespace (root)";
  std::string library = loadedLibpq();
  ASSERT_FALSE(library.empty());
  ScratchDir scratch;
  auto withoutLibpq = [&](const std::string& database) {
    return runChild(
        "/usr/bin/unshare",
        {"--mount", "sh", "-c", "mount --bind /dev/null \"$0\" || exit 100; exec \"$@\"", library,
         VANTREL_RECORDS_EXE, "load", database, "r", sourceData("sandbox-8-cycles.txt")},
        scratch.path());
  };
  ChildResult postgres = withoutLibpq("postgresql:///records?host=" + scratch.path());
  if (postgres.exitStatus == 100 || postgres.exitStatus == 1) {
    GTEST_SKIP() << "no private mount namespace here: " << postgres.standardError;
  }
  EXPECT_EQ(postgres.exitStatus, 5) << postgres.standardError;
  EXPECT_NE(postgres.standardError.find("cannot load PostgreSQL's client library"),
            std::string::npos)
      << postgres.standardError;
  ChildResult sqlite = withoutLibpq(scratch.file("records.sqlite"));
  EXPECT_EQ(sqlite.exitStatus, 0) << sqlite.standardError;
}

}  // namespace
