// The Windows reader's control channel: QUILLET_CONTROL is "PORT TOKEN",
// and requests come on that loopback port as "TOKEN REQUEST".
#include "app/reader/reader_control.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/control_listener.h"

namespace {

std::string Token;

std::string Serve(const std::string& line) {
  if (line.size() <= Token.size() || line.compare(0, Token.size(), Token) != 0 ||
      line[Token.size()] != ' ')
    return {};  // not the driver's: no answer but the empty line
  return ControlAnswer(line.substr(Token.size() + 1));
}

}  // namespace

std::unique_ptr<TControlChannel> OpenControlChannel() {
  const char* value = std::getenv(ControlVariable);
  if (!value || !*value) return nullptr;
  int port = 0;
  char token[33] = {};
  if (std::sscanf(value, "%d %32s", &port, token) != 2 || port <= 0 || port > 65535 ||
      std::string(token).size() < 8) {
    std::fprintf(stderr, "quillet: %s is not \"PORT TOKEN\" (a token of 8 to 32 characters)\n",
                 ControlVariable);
    return nullptr;
  }
  std::string error;
  if (!plat::ListenForControl(port, &Serve, &error)) {
    std::fprintf(stderr, "quillet: cannot listen on port %d: %s\n", port, error.c_str());
    return nullptr;
  }
  Token = token;
  return std::make_unique<TControlChannel>(port, std::string());
}

TControlChannel::TControlChannel(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

TControlChannel::~TControlChannel() { plat::StopListeningForControl(); }
