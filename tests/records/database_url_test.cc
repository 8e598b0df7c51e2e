// Naming the database in messages, and a failed connection's message.
#include "records/database/database_url.h"

#include <gtest/gtest.h>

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

}  // namespace
