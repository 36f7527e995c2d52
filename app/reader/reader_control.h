// The control channel: a test driver's window into the running reader on
// the real desktop. It exists only when QUILLET_CONTROL asks for it. The
// Linux reader then listens on a Unix stream socket at the path it names
// (sdl backend: SetIdleWatch); the Windows reader, given "PORT TOKEN", on
// that TCP port of the loopback address (platform/control_listener.h),
// where each request line starts with the token and a space, and a line
// without it is not answered. While idle, the reader answers one request
// per connection:
//
//   state     the state line (reader_state.h)
//   active    "ID L T R B": the window a script's coordinates refer to (the
//             active window, else the reader window): an id that tells one
//             window from another and its rectangle ("ID none" for none)
//   reader    the same for the reader window
//   message   the same for the shown message window
//   close     the system close command to the active window, else the
//             shown message window, else the reader; answers "ok"
//
// Each answer is one line. The Unix socket is the user's alone (mode 0600)
// and is removed when the reader ends; a file of another kind at the path
// is left alone (and there is no channel). A loopback port is open to every
// local program, hence the token, which the test driver makes afresh.
#pragma once

#include <memory>
#include <string>

inline constexpr const char* ControlVariable = "QUILLET_CONTROL";

class TControlChannel;

// The answer line to one request (without its token).
std::string ControlAnswer(const std::string& request);

// Opens the channel when the variable asks for it; null otherwise (or when
// the socket cannot be made, which is said on standard error).
std::unique_ptr<TControlChannel> OpenControlChannel();

class TControlChannel {
 public:
  explicit TControlChannel(int fd, std::string path);
  ~TControlChannel();
  TControlChannel(const TControlChannel&) = delete;
  TControlChannel& operator=(const TControlChannel&) = delete;

 private:
  int fd_;
  std::string path_;
};
