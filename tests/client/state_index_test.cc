// The selections on the parsed client_state.xml answer exactly what the
// first-match XPath queries answer: the queries themselves are the oracle,
// run on documents with duplicates, several key children, nested and CDATA
// text, several roots and missing entries; and a reloaded or reset document
// is never answered from the index of the previous one.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "client/client_state.h"
#include "client/state_document.h"

namespace {

// Duplicates come later in document order than the element that must win;
// decoys carry the key in the wrong place (a grandchild, an attribute, the
// wrong element name).
const char kTricky[] = R"(<client_state>
<project><master_url>http://a/</master_url><project_name>A first</project_name></project>
<project><master_url>http://a/</master_url><project_name>A second</project_name></project>
<project><master_url>http://x/</master_url><master_url>http://b/</master_url><project_name>B by its second url</project_name></project>
<project><project_name>no url</project_name></project>
<project master_url="http://attr/"><project_name>url as attribute</project_name></project>
<project><master_url><![CDATA[http://c/?q=<1>]]></master_url><project_name>C in CDATA</project_name></project>
<project><master_url>http://d/<i>nested</i>/end</master_url><project_name>D nested</project_name></project>
<project><master_url> http://e/ </master_url><project_name>E padded</project_name></project>
<project><master_url></master_url><project_name>empty url</project_name></project>
<workunit><name>wu_1</name><app_name>first</app_name></workunit>
<workunit><name>wu_1</name><app_name>duplicate</app_name></workunit>
<workunit><file_ref><name>wu_2</name></file_ref><app_name>decoy grandchild</app_name></workunit>
<workunit><name>wu_2</name><app_name>real wu_2</app_name></workunit>
<wu><name>wu_3</name><app_name>wrong element</app_name></wu>
<app><name>app</name><user_friendly_name>App</user_friendly_name></app>
<app><name>app</name><user_friendly_name>App again</user_friendly_name></app>
<app><name>other</name><name>alias</name><user_friendly_name>Other</user_friendly_name></app>
<app_version><app_name>app</app_name><version_num>100</version_num><platform>p100</platform></app_version>
<app_version><app_name>app</app_name><version_num>200</version_num><platform>p200</platform></app_version>
<app_version><app_name>app</app_name><version_num>100</version_num><platform>p100 again</platform></app_version>
<app_version><app_name>two</app_name><app_name>app</app_name><version_num>300</version_num><version_num>301</version_num><platform>p300</platform></app_version>
<app_version><app_name>app</app_name><version_num>0400</version_num><platform>p0400</platform></app_version>
<app_version><version_num>500</version_num><platform>no app</platform></app_version>
<result><name>r_1</name><state>5</state></result>
<result><name>r_1</name><state>2</state></result>
<result><name>r_2</name><state>3</state></result>
</client_state>
<client_state>
<project><master_url>http://f/</master_url><project_name>F in the second root</project_name></project>
<project><master_url>http://a/</master_url><project_name>A in the second root</project_name></project>
<result><name>r_3</name><state>5</state></result>
</client_state>
)";

// The parsed state document is shared by the whole process, so it is discarded both before and
// after each test; no test sees nodes left by another.
class StateIndex : public ::testing::Test {
 protected:
  void SetUp() override { discardClientState(); }
  void TearDown() override { discardClientState(); }

  // ASSERT_TRUE returns from the enclosing function, so it needs one that returns void; the parse
  // result is therefore checked here and not handed back.
  static void load(const char* text) {
    ASSERT_TRUE(loadStateDocumentText(text)) << "the sample must parse";
  }

  // The first node the query selects, the names passed as variables.
  static pugi::xml_node oracle(const char* query, const std::string& name,
                               const std::string& version = std::string()) {
    // Passing the names as XPath variables keeps characters such as quotes or < in a key from
    // being read as query syntax. Both must be set before the query is compiled, because pugixml
    // resolves variable names at that point. A query that does not mention $version simply ignores
    // it.
    pugi::xpath_variable_set variables;
    variables.set("key", name.c_str());
    variables.set("version", version.c_str());
    pugi::xpath_query compiled(query, &variables);
    // select_node gives the first match in document order, which is the rule for duplicates.
    // Without a match the node is empty.
    return stateDocument().select_node(compiled).node();
  }

  // Nodes are compared by identity, not by content: a later duplicate with the same text would
  // still fail. Two empty nodes are equal, so the index and the query must also agree on what is
  // absent. Each key goes through every selection, so a work unit name is also tried as a project,
  // an app and a result.
  static void expectSameAsQueries(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      EXPECT_EQ(selectProject(key), oracle("/client_state/project[master_url = $key]", key))
          << "project " << key;
      EXPECT_EQ(selectWorkUnit(key), oracle("/client_state/workunit[name = $key]", key))
          << "work unit " << key;
      EXPECT_EQ(selectApp(key), oracle("/client_state/app[name = $key]", key)) << "app " << key;
      EXPECT_EQ(selectResult(key), oracle("/client_state/result[name = $key]", key))
          << "result " << key;
      // Versions are compared as strings, so "400" and "0400" are different keys. 300 and 301 sit
      // in the same element, and 500 belongs to an element without an app_name, which no app key
      // may reach.
      for (const char* version : {"100", "200", "300", "301", "400", "0400", "500", ""}) {
        // The two conditions may be met by any pair of children. The element with the app names
        // two and app and the versions 300 and 301 answers all four combinations, so an index that
        // keeps only the first child of each kind would miss three of them.
        EXPECT_EQ(selectAppVersion(key, version),
                  oracle("/client_state/app_version[app_name = $key and version_num = $version]",
                         key, version))
            << "app version " << key << " " << version;
      }
    }
  }
};

const std::vector<std::string> kKeys = {
    "http://a/",
    "http://b/",
    "http://x/",
    "http://attr/",
    "http://c/?q=<1>",
    "http://d/nested/end",
    "http://d/",
    " http://e/ ",
    "http://e/",
    "",
    "http://f/",
    "wu_1",
    "wu_2",
    "wu_3",
    "app",
    "other",
    "alias",
    "two",
    "r_1",
    "r_2",
    "r_3",
    "absent",
    "App",
};

// The comparison with the queries covers all keys but would also pass if both sides found nothing;
// the literal expectations after it pin down the hits and misses that matter.
TEST_F(StateIndex, AnswersWhatTheFirstMatchQueriesAnswer) {
  load(kTricky);
  expectSameAsQueries(kKeys);
  // The cases the comparison above must not pass vacuously.
  EXPECT_STREQ(selectProject("http://a/").child_value("project_name"), "A first");
  EXPECT_STREQ(selectProject("http://b/").child_value("project_name"), "B by its second url");
  EXPECT_STREQ(selectProject("http://d/nested/end").child_value("project_name"), "D nested");
  EXPECT_STREQ(selectProject("http://c/?q=<1>").child_value("project_name"), "C in CDATA");
  EXPECT_STREQ(selectProject("http://f/").child_value("project_name"), "F in the second root");
  EXPECT_FALSE(selectProject("http://attr/"));
  // An earlier workunit holds this name inside a file_ref; only a direct child counts, so the
  // later element wins.
  EXPECT_STREQ(selectWorkUnit("wu_2").child_value("app_name"), "real wu_2");
  EXPECT_FALSE(selectWorkUnit("wu_3"));
  EXPECT_STREQ(selectAppVersion("app", "100").child_value("platform"), "p100");
  EXPECT_STREQ(selectAppVersion("app", "301").child_value("platform"), "p300");
  // The document holds only 0400 for this app, and a numeric comparison would wrongly accept it.
  EXPECT_FALSE(selectAppVersion("app", "400"));
  EXPECT_STREQ(selectResult("r_1").child_value("state"), "5");
}

TEST_F(StateIndex, ALoadedOrResetDocumentIsNeverAnsweredFromTheOldIndex) {
  load(kTricky);
  // Asking before the reload makes sure that an index of the first document exists by now, whether
  // it is built on loading or on the first question. Otherwise there would be nothing stale to
  // detect.
  ASSERT_TRUE(selectResult("r_2"));
  ASSERT_TRUE(selectProject("http://a/"));

  // Loaded again, as each pass does.
  load(
      "<client_state><result><name>r_9</name></result>"
      "<project><master_url>http://a/</master_url><project_name>new A</project_name>"
      "</project></client_state>");
  // Three kinds of change are checked: an entry that vanished, one that is new, and one whose key
  // stayed while its content changed. The last would reveal an index that still leads to the old
  // nodes.
  EXPECT_FALSE(selectResult("r_2"));
  EXPECT_TRUE(selectResult("r_9"));
  EXPECT_STREQ(selectProject("http://a/").child_value("project_name"), "new A");
  expectSameAsQueries(kKeys);

  // After a reset there is no element left to select, so keys that were found a moment ago must
  // give empty nodes.
  resetStateDocument();
  EXPECT_FALSE(selectResult("r_9"));
  EXPECT_FALSE(selectProject("http://a/"));

  // The same text loaded again is indexed again.
  load(kTricky);
  // Equal text still produces new nodes, so entries kept from the first load would differ from
  // what the query returns.
  expectSameAsQueries(kKeys);
}

// With 3000 work units under 1000 names, wu_37 stands at positions 37, 1037 and 2037. The first
// must win, so app_37 is expected and not app_1037 or app_2037.
TEST_F(StateIndex, ManyElementsKeepDocumentOrder) {
  std::string text = "<client_state>\n";
  for (int i = 0; i < 3000; ++i) {
    std::string n = std::to_string(i % 1000);  // every name three times
    text += "<workunit><name>wu_" + n + "</name><app_name>app_" + std::to_string(i) +
            "</app_name></workunit>\n";
  }
  text += "</client_state>\n";
  load(text.c_str());
  // Steps of 37 sample 28 names and end exactly on 999, so both the first and the last name are
  // covered.
  for (int i = 0; i < 1000; i += 37) {
    std::string name = "wu_" + std::to_string(i);
    EXPECT_STREQ(selectWorkUnit(name).child_value("app_name"),
                 ("app_" + std::to_string(i)).c_str());
  }
  // The names stop at wu_999, so this is the first one past the end.
  EXPECT_FALSE(selectWorkUnit("wu_1000"));
}

}  // namespace
