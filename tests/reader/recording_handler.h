// A stand-in for the desktop's link handler: a directory put first on PATH
// with an executable "xdg-open" that appends its arguments to a record file
// (each argument NUL-terminated, each call ended by a line feed). PATH is
// restored when the object goes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class RecordingHandler {
 public:
  RecordingHandler() {
    char pattern[] = "/tmp/ql-handler-XXXXXX";
    const char* made = mkdtemp(pattern);
    dir_ = made ? made : "/tmp";
    record_ = dir_ + "/calls";
    if (const char* path = std::getenv("PATH")) oldPath_ = path, hadPath_ = true;
    const std::string script = dir_ + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "for a in \"$@\"; do printf '%s\\0' \"$a\" >> '" << record_
                          << "'; done\nprintf '\\n' >> '" << record_ << "'\n";
    chmod(script.c_str(), 0755);
    setenv("PATH", dir_.c_str(), 1);  // only our handler can be found
  }
  ~RecordingHandler() {
    if (hadPath_)
      setenv("PATH", oldPath_.c_str(), 1);
    else
      unsetenv("PATH");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  RecordingHandler(const RecordingHandler&) = delete;
  RecordingHandler& operator=(const RecordingHandler&) = delete;

  const std::string& Dir() const { return dir_; }
  void RemoveHandler() { std::filesystem::remove(dir_ + "/xdg-open"); }

  // Every call so far, each as its list of arguments.
  std::vector<std::vector<std::string>> Calls() const {
    std::ifstream in(record_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> current;
    std::string arg;
    for (char c : all.str()) {
      if (c == '\0') {
        current.push_back(arg);
        arg.clear();
      } else if (c == '\n' && arg.empty()) {
        calls.push_back(current);
        current.clear();
      } else {
        arg += c;
      }
    }
    return calls;
  }

 private:
  std::string dir_, record_, oldPath_;
  bool hadPath_ = false;
};
