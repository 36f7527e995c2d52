// Settings store: name cleaning, key paths, round trips through the SQLite
// file, letter case, damage and two processes at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/settings/settings_keys.h"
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
    EXPECT_EQ(CleanKeyName(cleaned), cleaned) << "not idempotent for: " << c.input;
  }
}

TEST(CleanKeyName, NulByteBecomesSpace) {
  EXPECT_EQ(CleanKeyName(std::string("a\0b", 3)), "a b");
}

TEST(BooksKey, TitleAndEditionCleanedOnTheirOwn) {
  EXPECT_EQ(BooksKeyFor("Alice's Adventures, Vol. 1", "2nd, revised"),
            "Books\\Alice s Adventures Vol. 1\\2nd revised");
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

  static std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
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
  EXPECT_FALSE(fs::exists(StoreFile()));                // reading creates nothing
  WriteSetting("Setup", "Other", "x");
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "");  // file, key, no value
  EXPECT_EQ(ReadSetting("Nowhere", "FirstLaunch"), "");
}

TEST_F(SettingsStore, WriteThenReadAndOverwrite) {
  WriteSetting("Setup", "FirstLaunch", "True");
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");
  WriteSetting("Books\\T\\E", "LastViewedPage", "12");
  WriteSetting("Books\\T\\E", "LastViewedPage", "13");
  EXPECT_EQ(ReadSetting("Books\\T\\E", "LastViewedPage"), "13");
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");
}

TEST_F(SettingsStore, TextIsStoredUnchanged) {
  const std::string text = std::string("Caf\xE9, \x01 and a NUL: ", 20) + std::string(1, '\0') + "!";
  WriteSetting("Setup", "Odd", text);
  EXPECT_EQ(ReadSetting("Setup", "Odd"), text);
  WriteSetting("Setup", "Empty", "");
  EXPECT_EQ(ReadSetting("Setup", "Empty"), "");
}

TEST_F(SettingsStore, NamesInOtherLetterCaseReachTheSameValue) {
  WriteSetting("Books\\My Book\\First", "LastViewedPage", "7");
  EXPECT_EQ(ReadSetting("BOOKS\\my book\\FIRST", "lastviewedpage"), "7");
  WriteSetting("books\\MY BOOK\\first", "LASTVIEWEDPAGE", "8");
  EXPECT_EQ(ReadSetting("Books\\My Book\\First", "LastViewedPage"), "8");
}

TEST_F(SettingsStore, NamesAreCleanedBeforeUse) {
  WriteSetting("Books\\Alice's, Tale\\", "Last-Viewed", "3");
  EXPECT_EQ(ReadSetting("Books\\Alice s Tale", "Last Viewed"), "3");
}

TEST_F(SettingsStore, BackslashInTitleAddsALevel) {
  EXPECT_EQ(BooksKeyFor("Part\\One", "E"), "Books\\Part\\One\\E");
  WriteSetting(BooksKeyFor("Part\\One", "E"), "LastViewedPage", "5");
  // The title's backslash is a key separator: the same three levels below
  // Books are reached by a book titled "Part" whose edition is "One\E".
  EXPECT_EQ(ReadSetting(BooksKeyFor("Part", "One\\E"), "LastViewedPage"), "5");
  EXPECT_EQ(ReadSetting(BooksKeyFor("Part One", "E"), "LastViewedPage"), "");
}

TEST_F(SettingsStore, EmptyLevelsAreDropped) {
  WriteSetting("\\Books\\\\T\\", "V", "1");
  EXPECT_EQ(ReadSetting("Books\\T", "V"), "1");
}

TEST_F(SettingsStore, ValueLargerThanTheReadBufferReadsEmpty) {
  const std::string fits(16383, 'a');  // with its terminating zero: 16,384 bytes
  WriteSetting("Setup", "Big", fits);
  EXPECT_EQ(ReadSetting("Setup", "Big"), fits);
  WriteSetting("Setup", "Big", fits + "a");
  EXPECT_EQ(ReadSetting("Setup", "Big"), "");
}

TEST_F(SettingsStore, StoreThatCannotBeOpenedReadsEmpty) {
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
  EXPECT_FALSE(fs::exists(StoreFile()));

  WriteSetting("Setup", "FirstLaunch", "True");
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");

  // Damage found by a write: moved aside under the next free name, and the
  // value lands in a fresh store.
  WriteAll(StoreFile(), "SQLite format 3" + std::string(1, '\0') + std::string(200, '\xFF'));
  WriteSetting("Setup", "FirstLaunch", "Again");
  EXPECT_TRUE(fs::exists(StoreFile().string() + ".damaged-2"));
  EXPECT_EQ(ReadAll(aside), garbage);
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "Again");
}

// A store failing its integrity check is moved aside whole, its journal
// with it, byte for byte, and never written in place; a fresh store is used.
TEST_F(SettingsStore, AStoreFailingItsCheckIsMovedAsideWholeWithItsJournal) {
  const std::string garbage(3000, '\x5A');
  struct Case {
    const char* what;
    bool cut;                 // the good store cut in half
    bool garbageStore;        // garbage where the store should be
    const char* journal;      // what lies beside it as its journal, if anything
  } cases[] = {
      {"a store cut in half", true, false, nullptr},
      {"a good store with a garbage journal", false, false, "not a journal at all"},
      {"a garbage store with a journal", false, true, "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7 and more"},
      {"a garbage store with a garbage journal", false, true, "journal garbage"},
  };
  for (int i = 0; i < 300; ++i)
    WriteSetting("Books\\Title " + std::to_string(i) + "\\1", "LastViewedPage", std::string(60, 'x'));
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

testspawn::TSpawnOptions WithParentsStore(const fs::path& root) {
  testspawn::TSpawnOptions o;
  o.Env.emplace_back(ParentsConfig, root.string());
  return o;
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
