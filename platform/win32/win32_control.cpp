// The control listener (platform/control_listener.h): a non-blocking
// loopback socket whose event ends the backend's idle wait.
#include "platform/control_listener.h"
#include "platform/win32/win32_state.h"

#include <winsock2.h>  // after the system header, which leaves the old one out

namespace plat::win32 {
namespace {

struct TListener {
  SOCKET socket = INVALID_SOCKET;
  WSAEVENT event = WSA_INVALID_EVENT;
  std::string (*serve)(const std::string&) = nullptr;
};
TListener Listener;

void Close() {
  if (Listener.socket != INVALID_SOCKET) ::closesocket(Listener.socket);
  if (Listener.event != WSA_INVALID_EVENT) ::WSACloseEvent(Listener.event);
  Listener = TListener{};
}

// One line from a fresh connection; the client writes it at once.
bool ReadRequest(SOCKET s, std::string& line) {
  char c;
  while (line.size() < 64) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval wait{1, 0};
    if (::select(0, &readable, nullptr, nullptr, &wait) != 1) return false;
    const int n = ::recv(s, &c, 1, 0);
    if (n != 1) return !line.empty();
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

}  // namespace

HANDLE ControlEvent() { return Listener.event != WSA_INVALID_EVENT ? Listener.event : nullptr; }

bool ServeControl() {
  if (Listener.socket == INVALID_SOCKET) return false;
  ::WSAResetEvent(Listener.event);
  const SOCKET s = ::accept(Listener.socket, nullptr, nullptr);
  if (s == INVALID_SOCKET) return false;
  // The accepted socket inherits the listener's event selection and
  // non-blocking mode: both off, so that it reads with select.
  ::WSAEventSelect(s, nullptr, 0);
  u_long blocking = 0;
  ::ioctlsocket(s, FIONBIO, &blocking);
  std::string request;
  if (ReadRequest(s, request)) {
    const std::string answer = Listener.serve(request) + "\n";
    std::size_t done = 0;
    while (done < answer.size()) {
      const int n = ::send(s, answer.data() + done, static_cast<int>(answer.size() - done), 0);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  ::shutdown(s, SD_BOTH);
  ::closesocket(s);
  return true;
}

}  // namespace plat::win32

namespace plat {

bool ListenForControl(int port, std::string (*serve)(const std::string& request),
                      std::string* error) {
  StopListeningForControl();
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    if (error) *error = "no sockets";
    return false;
  }
  win32::Listener.socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = ::htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  win32::Listener.event = ::WSACreateEvent();
  const bool ok =
      win32::Listener.socket != INVALID_SOCKET && win32::Listener.event != WSA_INVALID_EVENT &&
      ::bind(win32::Listener.socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::listen(win32::Listener.socket, 4) == 0 &&
      ::WSAEventSelect(win32::Listener.socket, win32::Listener.event, FD_ACCEPT) == 0;
  if (!ok) {
    if (error) *error = "error " + std::to_string(::WSAGetLastError());
    win32::Close();
    ::WSACleanup();
    return false;
  }
  win32::Listener.serve = serve;
  return true;
}

void StopListeningForControl() {
  if (win32::Listener.socket == INVALID_SOCKET) return;
  win32::Close();
  ::WSACleanup();
}

}  // namespace plat
