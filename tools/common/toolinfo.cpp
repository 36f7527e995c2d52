/*
 * Shared plumbing for command-line tools: argument handling, usage messages and whole-file reading
 * and writing. The file functions report failure through a false return and an error text, leaving
 * printing and the exit status to the caller.
 */
#include "tools/common/toolinfo.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

bool AnswerHelpOrVersion(const std::vector<std::string>& args, const std::string& name,
                         const std::string& usage) {
  for (const std::string& a : args) {
    // Whatever follows "--" is not taken as an option here.
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      std::cout << usage;
      return true;
    }
    if (a == "--version") {
      std::cout << name << " " << QUILLET_VERSION << "\n";
      return true;
    }
  }
  return false;
}

int UsageError(const std::string& name, const std::string& message, const std::string& usage) {
  std::cerr << name << ": " << message << "\n";
  // Only the first line of usage is shown; without a newline, find gives npos and substr takes the
  // whole text.
  const std::string first = usage.substr(0, usage.find('\n'));
  std::cerr << first << "\n(" << name << " --help tells more)\n";
  return ExitUsage;
}

bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string& error) {
  // The temporary file lies beside the target so that the rename stays within one file system, and
  // the process id keeps two processes from sharing it.
  const std::string temp = path + ".writing." + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may reach the disk only at close, so a full disk can show up first here; the
    // stream is tested afterwards.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      error = "cannot write " + path;
      return false;
    }
  }
  std::error_code ec;
  // On POSIX the rename replaces an existing file in one step, so readers find either the old
  // content or the new.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    // A separate code keeps the cleanup from overwriting the reason in ec.
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    error = "cannot write " + path + ": " + ec.message();
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
  std::error_code ec;
  // Opening a folder can succeed on Linux and fail only at reading, hence the early test. A
  // missing path gives false here and is reported by the open below.
  if (std::filesystem::is_directory(path, ec)) {
    error = path + " is a folder, not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // Stream buffer iterators skip no whitespace, so binary data arrives unchanged. An empty file
  // gives empty bytes and counts as success.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}
