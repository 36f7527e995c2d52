// The Windows reader's control channel for a test driver: a TCP port on the
// loopback address (the Linux reader's is a Unix socket, watched with
// SetIdleWatch). Only the Windows backend defines these.
#pragma once

#include <string>

namespace plat {

// Listens on 127.0.0.1:port. While the program is idle (waiting for a
// message with nothing queued and nothing to paint), each connection's
// request line (at most 64 bytes, within a second) goes to serve, and what
// it returns goes back as one line; then the connection is closed. serve
// must not call a window procedure. One listener at a time; false (and why
// in *error) when the port cannot be had.
bool ListenForControl(int port, std::string (*serve)(const std::string& request),
                      std::string* error);
void StopListeningForControl();

}  // namespace plat
