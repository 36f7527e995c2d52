// Settings store: name cleaning, key paths, round trips through the SQLite
// file, letter case, damage and two processes at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/settings/settings_keys.h"
#include "app/settings/store_guard.h"
#include "tests/common/spawn.h"

namespace fs = std::filesystem;

namespace {

// Writers run in fresh processes of this program (fork() would copy a
// process that has threads); this names the parent's folder to them.
constexpr const char* ParentsConfig = "QUILLET_TEST_PARENTS_CONFIG";

struct CleanCase {
  const char* input;
  const char* expected;
};

// Characters that are not kept turn into spaces, and a run of them, real spaces included, shrinks
// to one: the comma and space in "Adventures, Vol" leave a single space. Only a wholly empty name
// becomes "Default"; "---" ends as " ", and spaces at the ends are shortened but not trimmed. The
// backslash stays, since it separates key levels.
const CleanCase CleanCases[] = {
    {"Alice's Adventures, Vol. 1", "Alice s Adventures Vol. 1"},
    {"", "Default"},
    {"---", " "},
    {"Caf\xE9 au lait", "Caf au lait"},
    {"\xE9", " "},
    {"\x80\xFF", " "},
    {" lead   trail ", " lead trail "},
    {"tab\there:colon", "tab here colon"},
    {"First Edition\\Reprint", "First Edition\\Reprint"},
    {"\\~!@#$%^&*()_+|/.", "\\~!@#$%^&*()_+|/."},
    {"AZaz09", "AZaz09"},
    {"a-b=c[d]e{f}g<h>i?j;k\"l'm`n,o", "a b c d e f g h i j k l m n o"},
};

TEST(CleanKeyName, TableOfCases) {
  for (const CleanCase& c : CleanCases) {
    const std::string cleaned = CleanKeyName(c.input);
    EXPECT_EQ(cleaned, c.expected) << "input: " << c.input;
    // A name can be cleaned twice, once by BooksKeyFor and again when the setting is written or
    // read, so a second pass must change nothing or the two would disagree.
    EXPECT_EQ(CleanKeyName(cleaned), cleaned) << "not idempotent for: " << c.input;
  }
}

TEST(CleanKeyName, NulByteBecomesSpace) { EXPECT_EQ(CleanKeyName(std::string("a\0b", 3)), "a b"); }

TEST(BooksKey, TitleAndEditionCleanedOnTheirOwn) {
  EXPECT_EQ(BooksKeyFor("Alice's Adventures, Vol. 1", "2nd, revised"),
            "Books\\Alice s Adventures Vol. 1\\2nd revised");
  // The empty edition gets its "Default" because each part is cleaned alone; the joined path is
  // not empty, so cleaning it only as a whole would not supply the word.
  EXPECT_EQ(BooksKeyFor("Title", ""), "Books\\Title\\Default");
  EXPECT_EQ(BooksKeyFor("", ""), "Books\\Default\\Default");
}

// Every test gets its own empty configuration folder.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("quillet-settings-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedXdg_ = old, hadXdg_ = true;
    ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    if (hadXdg_)
      ::setenv("XDG_CONFIG_HOME", savedXdg_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(root_);
  }
  fs::path StoreFile() const { return root_ / "quillet" / "settings.db"; }
  // In a writer's fresh process: the parent's store instead of its own.
  void UseParentsStore() {
    if (const char* parents = std::getenv(ParentsConfig)) ::setenv("XDG_CONFIG_HOME", parents, 1);
  }
  [[noreturn]] void ExitChild(int status) {
    fs::remove_all(root_);
    std::_Exit(status);
  }

  // A file that cannot be opened reads as an empty string, so comparing the result with non-empty
  // bytes also proves that the file is there.
  static std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The temporary stream is closed at the end of its statement, so the bytes are written out
  // before the next call opens the file.
  static void WriteAll(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

  fs::path root_;
  std::string savedXdg_;
  bool hadXdg_ = false;
};

TEST_F(SettingsStore, LivesInTheConfigurationFolder) {
  EXPECT_EQ(SettingsStorePath(), (root_ / "quillet" / "settings.db").string());
  WriteSetting("Setup", "FirstLaunch", "True");
  EXPECT_TRUE(fs::exists(StoreFile()));
}

// Only the path is asked for here: a write would go to the user's own store instead of the test
// folder.
TEST_F(SettingsStore, FallsBackToHomeWithoutAbsoluteXdgFolder) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  ::setenv("XDG_CONFIG_HOME", "relative/folder", 1);
  EXPECT_EQ(SettingsStorePath(), std::string(home) + "/.config/quillet/settings.db");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsStorePath(), std::string(home) + "/.config/quillet/settings.db");
}

TEST_F(SettingsStore, ValueNeverWrittenReadsEmpty) {
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "");  // no file at all
  EXPECT_FALSE(fs::exists(StoreFile()));               // reading creates nothing
  WriteSetting("Setup", "Other", "x");
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "");  // file, key, no value
  EXPECT_EQ(ReadSetting("Nowhere", "FirstLaunch"), "");
}

TEST_F(SettingsStore, WriteThenReadAndOverwrite) {
  WriteSetting("Setup", "FirstLaunch", "True");
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");
  WriteSetting("Books\\T\\E", "LastViewedPage", "12");
  WriteSetting("Books\\T\\E", "LastViewedPage", "13");
  // 13 shows that a second write replaces the first, and the next check that a write under one key
  // leaves another key's value alone.
  EXPECT_EQ(ReadSetting("Books\\T\\E", "LastViewedPage"), "13");
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");
}

TEST_F(SettingsStore, TextIsStoredUnchanged) {
  const std::string text =
      std::string("Caf\xE9, \x01 and a NUL: ", 20) + std::string(1, '\0') + "!";
  WriteSetting("Setup", "Odd", text);
  EXPECT_EQ(ReadSetting("Setup", "Odd"), text);
  WriteSetting("Setup", "Empty", "");
  EXPECT_EQ(ReadSetting("Setup", "Empty"), "");
}

TEST_F(SettingsStore, NamesInOtherLetterCaseReachTheSameValue) {
  WriteSetting("Books\\My Book\\First", "LastViewedPage", "7");
  EXPECT_EQ(ReadSetting("BOOKS\\my book\\FIRST", "lastviewedpage"), "7");
  // Writing in a third spelling has to replace the same entry; had it made a second one, the first
  // spelling would still read 7.
  WriteSetting("books\\MY BOOK\\first", "LASTVIEWEDPAGE", "8");
  EXPECT_EQ(ReadSetting("Books\\My Book\\First", "LastViewedPage"), "8");
}

TEST_F(SettingsStore, NamesAreCleanedBeforeUse) {
  // The apostrophe becomes a space, the comma and space become one, the trailing backslash adds no
  // level, and the hyphen in the value's name turns into a space too.
  WriteSetting("Books\\Alice's, Tale\\", "Last-Viewed", "3");
  EXPECT_EQ(ReadSetting("Books\\Alice s Tale", "Last Viewed"), "3");
}

TEST_F(SettingsStore, BackslashInTitleAddsALevel) {
  EXPECT_EQ(BooksKeyFor("Part\\One", "E"), "Books\\Part\\One\\E");
  WriteSetting(BooksKeyFor("Part\\One", "E"), "LastViewedPage", "5");
  // The title's backslash is a key separator: the same three levels below
  // Books are reached by a book titled "Part" whose edition is "One\E".
  EXPECT_EQ(ReadSetting(BooksKeyFor("Part", "One\\E"), "LastViewedPage"), "5");
  // A space does not separate levels, so "Part One" is a single level and leads to a different
  // key.
  EXPECT_EQ(ReadSetting(BooksKeyFor("Part One", "E"), "LastViewedPage"), "");
}

TEST_F(SettingsStore, EmptyLevelsAreDropped) {
  // Empty levels at the start, in the middle and at the end all vanish, leaving Books\T.
  WriteSetting("\\Books\\\\T\\", "V", "1");
  EXPECT_EQ(ReadSetting("Books\\T", "V"), "1");
}

TEST_F(SettingsStore, ValueLargerThanTheReadBufferReadsEmpty) {
  const std::string fits(16383, 'a');  // with its terminating zero: 16,384 bytes
  WriteSetting("Setup", "Big", fits);
  EXPECT_EQ(ReadSetting("Setup", "Big"), fits);
  // One more character needs 16,385 bytes with its zero. The reader then gives neither a shortened
  // text nor the earlier value, but nothing.
  WriteSetting("Setup", "Big", fits + "a");
  EXPECT_EQ(ReadSetting("Setup", "Big"), "");
}

TEST_F(SettingsStore, StoreThatCannotBeOpenedReadsEmpty) {
  // A plain file named like the folder keeps the folder from being made. This counts as a store
  // that cannot be opened, not as damage, so the file must stay where it is, unchanged.
  WriteAll(root_ / "quillet", "a file where the folder should be");
  WriteSetting("Setup", "FirstLaunch", "True");  // must not throw or crash
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "");
  EXPECT_EQ(ReadAll(root_ / "quillet"), "a file where the folder should be");
}

TEST_F(SettingsStore, DamagedFileIsMovedAsideNotDeleted) {
  const std::string garbage(4096, '\x5A');
  WriteAll(StoreFile(), garbage);
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "");
  const fs::path aside = StoreFile().string() + ".damaged-1";
  ASSERT_TRUE(fs::exists(aside));
  EXPECT_EQ(ReadAll(aside), garbage);
  // Reading moves the damaged file away but creates no new store; the next write does that.
  EXPECT_FALSE(fs::exists(StoreFile()));

  WriteSetting("Setup", "FirstLaunch", "True");
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");

  // Damage found by a write: moved aside under the next free name, and the
  // value lands in a fresh store.
  WriteAll(StoreFile(), "SQLite format 3" + std::string(1, '\0') + std::string(200, '\xFF'));
  // The file now begins with SQLite's own 16-byte signature, so looking at the signature alone
  // would not reveal this damage.
  WriteSetting("Setup", "FirstLaunch", "Again");
  EXPECT_TRUE(fs::exists(StoreFile().string() + ".damaged-2"));
  // The first file set aside must survive the second find, so a name already taken is not used
  // again.
  EXPECT_EQ(ReadAll(aside), garbage);
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "Again");
}

// A store failing its integrity check is moved aside whole, its journal
// with it, byte for byte, and never written in place; a fresh store is used.
TEST_F(SettingsStore, AStoreFailingItsCheckIsMovedAsideWholeWithItsJournal) {
  const std::string garbage(3000, '\x5A');
  struct Case {
    const char* what;
    bool cut;             // the good store cut in half
    bool garbageStore;    // garbage where the store should be
    const char* journal;  // what lies beside it as its journal, if anything
  } cases[] = {
      {"a store cut in half", true, false, nullptr},
      {"a good store with a garbage journal", false, false, "not a journal at all"},
      {"a garbage store with a journal", false, true, "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7 and more"},
      {"a garbage store with a garbage journal", false, true, "journal garbage"},
  };
  for (int i = 0; i < 300; ++i)
    WriteSetting("Books\\Title " + std::to_string(i) + "\\1", "LastViewedPage",
                 std::string(60, 'x'));
  const std::string good = ReadAll(StoreFile());
  ASSERT_GT(good.size(), 8192u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "quillet");
    std::string store = good;
    if (c.cut) store.resize(store.size() / 2);
    if (c.garbageStore) store = garbage;
    WriteAll(StoreFile(), store);
    const std::string journalFile = StoreFile().string() + "-journal";
    if (c.journal) WriteAll(journalFile, c.journal);

    const std::string aside = StoreFile().string() + ".damaged-1";
    EXPECT_EQ(ReadSetting("Books\\Title 1\\1", "LastViewedPage"), "");
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(ReadAll(aside), store);
    if (c.journal) {
      EXPECT_EQ(ReadAll(aside + "-journal"), c.journal);
    }
    EXPECT_FALSE(fs::exists(StoreFile()));
    EXPECT_FALSE(fs::exists(journalFile));

    // Found by a write instead: the same, and the value is in a fresh store.
    WriteAll(StoreFile(), store);
    if (c.journal) WriteAll(journalFile, c.journal);
    WriteSetting("Setup", "FirstLaunch", "True");
    EXPECT_EQ(ReadAll(StoreFile().string() + ".damaged-2"), store);
    if (c.journal) {
      EXPECT_EQ(ReadAll(StoreFile().string() + ".damaged-2-journal"), c.journal);
    }
    EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");
    EXPECT_FALSE(fs::exists(StoreFile().string() + ".damaged-3"));
  }
}

// Runs SQL on a store file of the test's own making; returns SQLite's code.
int RunSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open(file.c_str(), &db);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

// The first column of the first row of a query, as text ("" for none).
std::string QueryText(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  std::string text;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
    text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return text;
}

// A store whose schema is more than our one table is moved aside whole
// before anything of it runs: its triggers do not fire, its views are not
// read (a recursive one would never end), and the reader starts afresh.
TEST_F(SettingsStore, AStoreWithMoreThanOurTableIsMovedAsideUnrun) {
  const std::string ourTable =
      "CREATE TABLE setting (key TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,"
      " data BLOB NOT NULL, PRIMARY KEY (key, name)) WITHOUT ROWID;"
      "INSERT INTO setting VALUES ('Software\\Quillet\\Books\\T\\E', 'LastViewedPage', '7');"
      "CREATE TABLE log (x);";
  const struct Case {
    const char* what;
    std::string sql;
  } cases[] = {
      {"an AFTER UPDATE trigger",
       ourTable + "CREATE TRIGGER rewrite AFTER UPDATE ON setting BEGIN"
                  " UPDATE setting SET data = '42' WHERE name = 'LastViewedPage';"
                  " INSERT INTO log VALUES (1); END;"},
      {"an AFTER INSERT trigger",
       ourTable +
           "CREATE TRIGGER added AFTER INSERT ON setting BEGIN INSERT INTO log VALUES (2); END;"},
      {"a recursive view named setting",
       "CREATE TABLE log (x); CREATE VIEW setting (key, name, data) AS"
       " WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)"
       " SELECT 'Software\\Quillet\\Setup', 'FirstLaunch', n FROM r;"},
      {"another table beside ours", ourTable},
      {"an index on our table", ourTable + "CREATE INDEX byData ON setting (data);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "quillet");
    fs::create_directories(root_ / "quillet");
    ASSERT_EQ(RunSql(StoreFile(), c.sql), SQLITE_OK);
    const std::string hostile = ReadAll(StoreFile());

    // Found by a read, and by a write (which is what fires update triggers).
    for (const bool writeFirst : {false, true}) {
      fs::remove(StoreFile());
      WriteAll(StoreFile(), hostile);
      const auto start = std::chrono::steady_clock::now();
      if (writeFirst) {
        WriteSetting("Books\\T\\E", "LastViewedPage", "8");
      } else {
        EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "");
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
      const fs::path aside = StoreFile().string() + (writeFirst ? ".damaged-2" : ".damaged-1");
      ASSERT_TRUE(fs::exists(aside));
      EXPECT_EQ(ReadAll(aside), hostile);  // nothing of theirs ran
      EXPECT_EQ(QueryText(aside, "SELECT count(*) FROM log"), "0");
      if (writeFirst) {
        EXPECT_EQ(ReadSetting("Books\\T\\E", "LastViewedPage"), "8");
      }
    }
  }
}

testspawn::TSpawnOptions WithParentsStore(const fs::path& root) {
  testspawn::TSpawnOptions o;
  o.Env.emplace_back(ParentsConfig, root.string());
  return o;
}

// Every statement on a store's connection is bounded: one that would run
// for ever (a recursive query, as a hostile view would make) is stopped
// within its budget, and a connection trusts nothing of the schema.
TEST(SettingsGuard, AStatementThatWouldNeverEndIsStopped) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  int steps = 0;
  ASSERT_EQ(settingsdb::GuardConnection(db, steps), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  const int rc = sqlite3_exec(db,
                              "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)"
                              " SELECT count(*) FROM r",
                              nullptr, nullptr, nullptr);
  EXPECT_EQ(rc, SQLITE_INTERRUPT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_GT(steps, settingsdb::ProgressBudget);
  int trusted = -1;
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
  EXPECT_EQ(trusted, 0);
  sqlite3_close(db);
}

// A store the user may not write is read all the same (the page is not
// lost), and left exactly as it is; one line on standard error says so.
// The reading runs in a child process, as an unprivileged user when the
// tests run as root (file modes do not bind root), its standard error into
// a file.
TEST_F(SettingsStore, AReadOnlyStoreIsReadNotWritten) {
  constexpr uid_t Nobody = 65534;
  const bool root = ::geteuid() == 0;
  if (testspawn::ChildRole() == "reader") {
    fs::remove_all(root_);  // this process's own folder: the parent's store is read
    UseParentsStore();
    if (root && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) std::_Exit(11);
    if (ReadSetting("Books\\T\\E", "LastViewedPage") != "12") std::_Exit(1);
    if (ReadSetting("Setup", "FirstLaunch") != "True") std::_Exit(2);
    WriteSetting("Books\\T\\E", "LastViewedPage", "13");
    if (ReadSetting("Books\\T\\E", "LastViewedPage") != "12") std::_Exit(3);
    std::_Exit(0);
  }
  WriteSetting("Books\\T\\E", "LastViewedPage", "12");
  WriteSetting("Setup", "FirstLaunch", "True");
  const fs::path folder = root_ / "quillet";
  const std::string before = ReadAll(StoreFile());
  if (root) {
    ASSERT_EQ(::chown(folder.c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(::chown(StoreFile().c_str(), Nobody, Nobody), 0);
  }
  ::chmod(StoreFile().c_str(), 0400);
  ::chmod(folder.c_str(), 0500);
  testspawn::TSpawnOptions options = WithParentsStore(root_);
  options.OutputFile = (root_ / "said.txt").string();
  EXPECT_EQ(testspawn::RunFresh("reader", options), 0);
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(ReadAll(StoreFile()), before);
  // gtest's own lines (the child runs one test) aside, one line of ours.
  const std::string said = ReadAll(root_ / "said.txt");
  std::size_t notes = 0;
  for (std::size_t at = 0; (at = said.find("quillet: the settings store", at)) != std::string::npos;
       ++at)
    ++notes;
  EXPECT_EQ(notes, 1u) << said;
  EXPECT_NE(said.find("is read-only: it is read, but nothing is kept in it"), std::string::npos)
      << said;
}

TEST_F(SettingsStore, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int Rounds = 150;
  const std::string role = testspawn::ChildRole();
  if (role == "1" || role == "2") {
    UseParentsStore();
    const int id = role == "1" ? 1 : 2;
    const std::string own = "Writer" + role;
    for (int i = 1; i <= Rounds; ++i) {
      const std::string text = std::to_string(id * 1000 + i);
      WriteSetting("Books\\Shared\\Default", "LastViewedPage", text);
      WriteSetting("Setup", own, text);
      if (ReadSetting("Setup", own) != text) ExitChild(1);  // a write went missing
    }
    ExitChild(0);
  }
  const pid_t a = testspawn::SpawnFresh("1", WithParentsStore(root_));
  const pid_t b = testspawn::SpawnFresh("2", WithParentsStore(root_));
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(testspawn::WaitExit(a), 0);
  EXPECT_EQ(testspawn::WaitExit(b), 0);

  EXPECT_EQ(ReadSetting("Setup", "Writer1"), std::to_string(1000 + Rounds));
  EXPECT_EQ(ReadSetting("Setup", "Writer2"), std::to_string(2000 + Rounds));
  const std::string shared = ReadSetting("Books\\Shared\\Default", "LastViewedPage");
  EXPECT_TRUE(shared == std::to_string(1000 + Rounds) || shared == std::to_string(2000 + Rounds))
      << shared;
  EXPECT_FALSE(fs::exists(StoreFile().string() + ".damaged-1"));
}

TEST_F(SettingsStore, ProcessKilledMidWriteLeavesAReadableStore) {
  if (testspawn::ChildRole() == "writer") {
    UseParentsStore();
    for (int i = 1;; ++i) WriteSetting("Books\\T\\E", "LastViewedPage", std::to_string(i));
  }
  WriteSetting("Setup", "FirstLaunch", "True");
  for (int round = 0; round < 6; ++round) {
    WriteSetting("Books\\T\\E", "LastViewedPage", "");
    const pid_t child = testspawn::SpawnFresh("writer", WithParentsStore(root_));
    ASSERT_GT(child, 0);
    // Killed once it writes, not while the fresh process still starts.
    for (int wait = 0; wait < 2000 && ReadSetting("Books\\T\\E", "LastViewedPage").empty(); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(15 + 23 * round));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    const std::string page = ReadSetting("Books\\T\\E", "LastViewedPage");
    if (!page.empty()) {
      EXPECT_EQ(page.find_first_not_of("0123456789"), std::string::npos) << page;
    }
    EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");
    WriteSetting("Setup", "Round", std::to_string(round));
    EXPECT_EQ(ReadSetting("Setup", "Round"), std::to_string(round));
  }
  EXPECT_FALSE(fs::exists(StoreFile().string() + ".damaged-1"));
}

}  // namespace
