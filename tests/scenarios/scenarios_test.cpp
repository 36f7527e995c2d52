// One scenario language, two backends: every scenario file under
// tests/scenarios/ runs on quillet-drive (headless, virtual clock) and on the
// real reader through quillet-xdrive (a private Xvfb, real time), once with
// no window manager and once under each window manager of WindowManagers()
// (openbox, icewm, fluxbox, xfwm4). The state lines must be equal,
// but for the fade (real ticks come when they come: one tick either way) and
// for what a comment line `# without-wm: FIELD=VALUE ...` says the next
// state line holds when no window manager answers the window's requests
// (no desktop iconifies the window there), and but for the fields a comment
// `# any: FIELD ...` names for the next state line (the fade after the
// reader was busy: real ticks that come while it works are lost). Every shot is compared pixel for
// pixel: scenarios take shots only while nothing fades.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "app/settings/settings_keys.h"
#include "tests/scenarios/scenario_book.h"
#include "tests/scenarios/scenario_runs.h"

namespace {

using namespace scenario;

const fs::path Scenarios = fs::path(QUILLET_SOURCE_DIR) / "tests/scenarios";
const fs::path Binaries = QUILLET_BINARY_DIR;

using TFields = std::map<std::string, std::string>;

// "a=1 b=2 message="x y"" into its fields.
TFields ParseState(const std::string& line) {
  TFields f;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t eq = line.find('=', i);
    if (eq == std::string::npos) break;
    const std::string name = line.substr(i, eq - i);
    std::size_t end = eq + 1;
    if (end < line.size() && line[end] == '"') {
      ++end;
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
      ++end;
    } else {
      end = line.find(' ', end);
      if (end == std::string::npos) end = line.size();
    }
    f[name] = line.substr(eq + 1, end - eq - 1);
    i = end;
  }
  return f;
}

// For each state line of a script, what the comments before it say: the
// fields `# without-wm:` sets, and those `# any:` leaves uncompared (value
// "*").
std::vector<TFields> Expectations(const fs::path& script, bool withoutWm) {
  std::vector<TFields> out;
  TFields pending;
  std::ifstream in(script);
  std::string line;
  const std::string wm = "# without-wm:", any = "# any:";
  while (std::getline(in, line)) {
    if (line.rfind(wm, 0) == 0 && withoutWm) {
      const TFields f = ParseState(line.substr(wm.size()));
      for (const auto& [name, value] : f) pending[name] = value;
    } else if (line.rfind(any, 0) == 0) {
      std::istringstream names(line.substr(any.size()));
      std::string name;
      while (names >> name) pending[name] = "*";
    } else if (line.rfind("state", 0) == 0) {
      out.push_back(pending);
      pending.clear();
    }
  }
  return out;
}

double StepValue(const std::string& s) {
  const double v = std::atof(s.c_str());
  return v == 65535 ? 121 : v;  // idle is the step after the last
}

// Differences between an expected and a real-time state line, as text.
std::string Differences(const TFields& want, const TFields& got) {
  std::string out;
  for (const auto& [name, value] : want) {
    auto it = got.find(name);
    const std::string other = it == got.end() ? "(missing)" : it->second;
    if (value == "*") continue;
    bool same = other == value;
    // The fade moves by ticks of the real clock: one tick either way.
    if (name == "fadestep") same = std::fabs(StepValue(value) - StepValue(other)) <= 1;
    if (name == "fadelevel")
      same = std::fabs(std::atof(value.c_str()) - std::atof(other.c_str())) <= 8.0001;
    if (!same) out += " " + name + ": " + value + " vs " + other;
  }
  return out;
}

std::vector<std::string> Shots(const fs::path& script) {
  std::vector<std::string> shots;
  std::ifstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string op, file;
    if (words >> op >> file && (op == "shot" || op == "shot-message")) shots.push_back(file);
  }
  return shots;
}

std::vector<std::uint8_t> RgbOf(const fs::path& png, int& width, int& height) {
  const std::string size =
      sdltest::Shell("identify -format '%w %h' '" + png.string() + "' 2>/dev/null");
  width = height = 0;
  std::istringstream(size) >> width >> height;
  const std::string raw =
      sdltest::Shell("convert '" + png.string() + "' -depth 8 rgb:- 2>/dev/null");
  return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

class Scenario : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/ql-scenario-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Root = pattern;
    Book = Root / "scenario.book";
    ASSERT_TRUE(WriteScenarioBook(Book.string()));
    Plain = std::make_unique<TXServer>();
    ASSERT_TRUE(Plain->Start()) << Plain->Error;
    for (const TWindowManager& wm : WindowManagers()) {
      Managed.push_back(std::make_unique<TXServer>());
      ASSERT_TRUE(Managed.back()->Start(wm.Name)) << Managed.back()->Error;
    }
  }
  static void TearDownTestSuite() {
    Managed.clear();
    Plain.reset();
    std::error_code ec;
    // A failure keeps the runs' folders (and so does QUILLET_KEEP_SCENARIOS).
    if (!Root.empty() && !HasFailureSomewhere && !std::getenv("QUILLET_KEEP_SCENARIOS"))
      fs::remove_all(Root, ec);
  }
  void TearDown() override {
    if (HasFailure()) HasFailureSomewhere = true;
  }

  // A run's folder (its working directory, where its shots land) and a home
  // of the scenario's, made anew for each run at the same path (texts such
  // as a failed print's name it), with a settings store in which the
  // greeting was shown.
  static fs::path Prepare(const std::string& scenario, const std::string& run,
                          std::vector<std::string>& env) {
    const fs::path dir = Root / (scenario + "-" + run), home = Root / (scenario + "-home");
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::create_directories(dir);
    fs::create_directories(home / "config");
    env = {"XDG_CONFIG_HOME=" + (home / "config").string(),
           "XDG_DATA_HOME=" + (home / "data").string(), "HOME=" + home.string(),
           "CUPS_SERVER=" + (home / "no-scheduler").string(),
           // No handler for outside links: the reader says so.
           "PATH=" + (home / "no-programs").string()};
    // A scenario of printing where nothing can be written finds a file
    // where the documents folder should be.
    if (scenario.find("unwritable") != std::string::npos)
      std::ofstream(home / "Documents") << "not a folder\n";
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    WriteSetting("Setup", "FirstLaunch", "True");
    unsetenv("XDG_CONFIG_HOME");
    return dir;
  }

  TRun Headless(const fs::path& script) {
    std::vector<std::string> env;
    const fs::path dir = Prepare(script.stem().string(), "headless", env);
    return RunCollecting(
        {(Binaries / "app/quillet-drive").string(), Book.string(), script.string()}, env, dir,
        60000);
  }

  TRun OnX(const fs::path& script, const TXServer& x, const std::string& tag) {
    std::vector<std::string> env;
    const fs::path dir = Prepare(script.stem().string(), tag, env);
    env.push_back("DISPLAY=" + x.Display);
    env.push_back("WAYLAND_DISPLAY=");
    return RunCollecting(
        {(Binaries / "tests/quillet-xdrive").string(), Book.string(), script.string()}, env, dir,
        120000);
  }

  void Compare(const fs::path& script, const TRun& want, const TRun& got, bool withoutWm) {
    SCOPED_TRACE(got.Dir.string());
    EXPECT_EQ(got.Status, want.Status);
    ASSERT_EQ(got.Lines.size(), want.Lines.size()) << "state lines";
    const std::vector<TFields> overrides = Expectations(script, withoutWm);
    for (std::size_t i = 0; i < want.Lines.size(); ++i) {
      TFields expected = ParseState(want.Lines[i]);
      if (i < overrides.size())
        for (const auto& [name, value] : overrides[i]) expected[name] = value;
      const std::string d = Differences(expected, ParseState(got.Lines[i]));
      EXPECT_EQ(d, "") << "state line " << i + 1 << "\n  headless: " << want.Lines[i]
                       << "\n  real:     " << got.Lines[i];
    }
    for (const std::string& shot : Shots(script)) {
      int w1, h1, w2, h2;
      const auto a = RgbOf(want.Dir / shot, w1, h1), b = RgbOf(got.Dir / shot, w2, h2);
      ASSERT_FALSE(a.empty()) << shot << " (headless)";
      ASSERT_FALSE(b.empty()) << shot << " (real)";
      EXPECT_EQ(w2, w1) << shot;
      EXPECT_EQ(h2, h1) << shot;
      std::size_t differing = 0;
      for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        differing += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
      EXPECT_EQ(differing, 0u) << shot << ": pixels that differ";
    }
  }

  static inline fs::path Root, Book;
  static inline std::unique_ptr<TXServer> Plain;
  static inline std::vector<std::unique_ptr<TXServer>> Managed;  // in the order of WindowManagers()
  static inline bool HasFailureSomewhere = false;
};

TEST_P(Scenario, RunsAlikeOnBothBackendsWithAndWithoutAWindowManager) {
  const fs::path script = Scenarios / (std::string(GetParam()) + ".drive");
  ASSERT_TRUE(fs::exists(script)) << script;
  const TRun headless = Headless(script);
  ASSERT_EQ(headless.Status, 0) << "quillet-drive on " << script;
  ASSERT_FALSE(headless.Lines.empty());
  {
    SCOPED_TRACE("no window manager");
    Compare(script, headless, OnX(script, *Plain, "plain"), true);
  }
  for (std::size_t i = 0; i < Managed.size(); ++i) {
    const std::string wm = WindowManagers()[i].Name;
    SCOPED_TRACE(wm);
    Compare(script, headless, OnX(script, *Managed[i], wm), false);
  }
}

// The same files against the Windows reader under Wine, on a private Xvfb
// with openbox, the book bound for Windows (so that it draws with the fonts
// the headless run draws with). A window manager, as every Windows desktop
// has one: without, Wine cannot iconify a window, and hiding one (a closed
// message) waits two seconds for a manager's answer, ticks lost meanwhile.
// The prefix is made once per build tree and kept, with no program for
// http and https links (a machine without a browser: the reader says so);
// each run starts from a registry in which the greeting was shown and no
// page is remembered.
class WindowsScenario : public Scenario {
 protected:
  static void SetUpTestSuite() {
#ifndef QUILLET_WINDOWS_READER
    GTEST_SKIP() << "no Windows reader in this build (mingw-w64)";
#else
    char pattern[] = "/tmp/ql-scenario-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Root = pattern;
    Book = Root / "scenario.book";
    ASSERT_TRUE(WriteScenarioBook(Book.string()));
    Exe = Root / "Scenario.exe";
    ASSERT_EQ(sdltest::Shell("'" + (Binaries / "tools/quillet-bind").string() +
                             "' --for windows '" + Book.string() + "' -o '" + Exe.string() +
                             "' --reader '" QUILLET_WINDOWS_READER "' >/dev/null 2>&1; echo $?"),
              "0\n");
    Managed.push_back(std::make_unique<TXServer>());
    ASSERT_TRUE(Managed.back()->Start("openbox")) << Managed.back()->Error;
    Wine = "DISPLAY=" + Desktop().Display + " WINEPREFIX='" + Prefix().string() +
           "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' ";
    // The marker names what the prefix holds: one made without it is made anew.
    const fs::path made = Prefix() / "made-without-link-programs";
    if (!fs::exists(made)) {
      fs::remove_all(Prefix());
      const std::string reg = Wine + WineProgram() + " reg delete 'HKCR\\";
      ASSERT_EQ(sdltest::Shell(Wine + WineProgram() + " wineboot -i >/dev/null 2>&1 && " + reg +
                               "http' /f >/dev/null 2>&1 && " + reg +
                               "https' /f >/dev/null 2>&1; echo $?"),
                "0\n");
      std::ofstream(made) << "a Wine prefix for the scenario runs, no program for http or https\n";
    }
#endif
  }
  // A skip in SetUpTestSuite does not stop the suite's tests from running
  // (they would then fail on the missing book): each test skips itself.
  void SetUp() override {
#ifndef QUILLET_WINDOWS_READER
    GTEST_SKIP() << "no Windows reader in this build (mingw-w64)";
#endif
  }
  static void TearDownTestSuite() {
    if (!Wine.empty()) sdltest::Shell(Wine + "wineserver -k 2>/dev/null");
    Wine.clear();
    Scenario::TearDownTestSuite();
  }

  static fs::path Prefix() { return Binaries / "wine-scenarios"; }
  static const TXServer& Desktop() { return *Managed.front(); }
  static std::string WineProgram() {
    return fs::exists("/usr/lib/wine/wine64") ? "/usr/lib/wine/wine64" : "wine64";
  }

  TRun OnWine(const fs::path& script) {
    std::vector<std::string> env;
    const fs::path dir = Prepare(script.stem().string(), "wine", env);
    const std::string reg = Wine + WineProgram() + " reg ";
    sdltest::Shell(
        reg + "delete 'HKCU\\Software\\Quillet' /f >/dev/null 2>&1; " + reg +
        "add 'HKCU\\Software\\Quillet\\Setup' /v FirstLaunch /d True /f >/dev/null 2>&1");
    env.push_back("DISPLAY=" + Desktop().Display);
    env.push_back("WINEPREFIX=" + Prefix().string());
    env.push_back("WINEDEBUG=-all");
    env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
    env.push_back("QUILLET_WINE=" + WineProgram());
    return RunCollecting(
        {(Binaries / "tests/quillet-xdrive").string(), Exe.string(), script.string()}, env, dir,
        120000);
  }

  static inline fs::path Exe;
  static inline std::string Wine;  // the environment of Wine's commands, as shell words
};

TEST_P(WindowsScenario, RunsAlikeHeadlessAndOnTheWindowsReaderUnderWine) {
  const fs::path script = Scenarios / (std::string(GetParam()) + ".drive");
  const TRun headless = Headless(script);
  ASSERT_EQ(headless.Status, 0) << "quillet-drive on " << script;
  Compare(script, headless, OnWine(script), false);
}

// The files that hold there. Not these: printing and printing-unwritable
// print to "PDF file", which the Windows reader has not (its printers are
// the spooler's, and it writes no file of its own that a folder could
// refuse); drag, whose positions agree but whose fade goes on where the
// headless run starts it anew: the release, two pixels back from the last
// step in the window's terms, is where that step left the pointer on the
// screen (the window followed it), and Wine reports no move before it where
// quillet-drive does.
INSTANTIATE_TEST_SUITE_P(Files, WindowsScenario,
                         ::testing::Values("message", "slider", "fade", "link", "minimise"));

INSTANTIATE_TEST_SUITE_P(Files, Scenario,
                         ::testing::Values("printing", "printing-unwritable", "message", "minimise",
                                           "link", "drag", "slider", "fade"),
                         // Named by the file ('-' is not allowed in a test name).
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
