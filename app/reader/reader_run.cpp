// The program: the same on every backend. The program entries only pick the
// backend (at link time) and call RunReader.
#include <csignal>
#include <cstdio>

#include "app/reader/reader.h"
#include "base/book_error.h"
#include "app/reader/reader_control.h"
#include "book/loader.h"
#include "book/interface_pictures.h"
#include "dialogs/message_window.h"

using namespace plat;

namespace {
TQuillet* Running = nullptr;
}

TQuillet* RunningReader() { return Running; }

int RunReader() {
  // A file size limit must not kill the reader at its last settings write:
  // the write fails instead (EFBIG), and the store stays as it was.
  std::signal(SIGXFSZ, SIG_IGN);
  // Before anything else: without a display nothing could be shown, and
  // nothing may be stored (the first-start greeting would be spent unseen).
  std::string noWindows;
  if (!WindowSystemAvailable(noWindows)) {
    std::fprintf(stderr, "cannot open a window: %s\n", noWindows.c_str());
    return NoDisplayExitCode;
  }
  const std::unique_ptr<TControlChannel> control = OpenControlChannel();  // tests only
  DecodeInterfacePictures();
  // The executable's icon resource: our artwork, registered under its name.
  int iconWidth = 0, iconHeight = 0;
  if (const std::uint32_t* icon = MainIconPixels(iconWidth, iconHeight))
    SetIconPixels("MAINICON", icon, iconWidth, iconHeight);
  for (int i = 0; const std::uint32_t* icon = MainIconPixelsAt(i, iconWidth, iconHeight); ++i)
    SetIconPixels("MAINICON", icon, iconWidth, iconHeight);
  MainIcon = LoadIconA(ModuleInstance(), "MAINICON");
  auto window = std::make_unique<TQuillet>();
  Running = window.get();
  window->Create();  // the whole start-up runs in here
  if (!window->BookUsable()) {
    // Nothing is shown of the window and nothing is stored: say why, end.
    const std::string reason = window->Unusable;
    window->Stop();
    window->Destroy();
    // One line on standard error: the message's line break is the window's.
    const std::string head = IsMemoryVerdict(reason) ? NoMemoryForBookText : UnusableBookText;
    std::string line = head;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::fprintf(stderr, "quillet: %s %s\n", line.c_str(), reason.c_str());
    // The reason names a file and a place and is longer than a message
    // line: broken into lines, so that all of it can be read.
    RunMessage(head + FitMessageLines(window->Unusable), UnusableBookCaption, {"Ok"});
    window.reset();
    Running = nullptr;
    return BadBookExitCode;
  }
  window->Show();
  window->Run();
  window->Stop();
  window->Destroy();  // stores the page (once, also after a destruction from outside)
  window.reset();
  Running = nullptr;
  return 0;
}
