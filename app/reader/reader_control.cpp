#include "app/reader/reader_control.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/api.h"

using namespace plat;

namespace {

int ListenFd = -1;

// One line from a fresh connection; the client writes it at once, so a short
// wait is enough and a client that says nothing cannot stall the reader.
bool ReadRequest(int fd, std::string& line) {
  char c;
  while (line.size() < 64) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) != 1) return false;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return !line.empty();
    if (c == '\n') return true;
    line += c;
  }
  return false;
}

void Serve() {
  const int fd = accept(ListenFd, nullptr, nullptr);
  if (fd < 0) return;
  std::string request;
  if (ReadRequest(fd, request)) {
    const std::string answer = ControlAnswer(request) + "\n";
    std::size_t done = 0;
    while (done < answer.size()) {
      const ssize_t n = write(fd, answer.data() + done, answer.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  close(fd);
}

}  // namespace

std::unique_ptr<TControlChannel> OpenControlChannel() {
  const char* path = std::getenv(ControlVariable);
  if (!path || !*path) return nullptr;
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof address.sun_path) {
    std::fprintf(stderr, "quillet: %s is too long for a socket path\n", ControlVariable);
    return nullptr;
  }
  std::strcpy(address.sun_path, path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  // A socket left by an earlier run goes; anything else at the path stays,
  // and then there is no channel.
  struct stat old;
  if (lstat(path, &old) == 0 && S_ISSOCK(old.st_mode)) unlink(path);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (!bound || chmod(path, 0600) != 0 || listen(fd, 4) != 0) {
    std::fprintf(stderr, "quillet: cannot listen on %s: %s\n", path, std::strerror(errno));
    if (bound) unlink(path);
    close(fd);
    return nullptr;
  }
  return std::make_unique<TControlChannel>(fd, path);
}

TControlChannel::TControlChannel(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  ListenFd = fd_;
  SetIdleWatch(fd_, &Serve);
}

TControlChannel::~TControlChannel() {
  SetIdleWatch(-1, nullptr);
  ListenFd = -1;
  close(fd_);
  unlink(path_.c_str());
}
