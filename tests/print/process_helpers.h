// Programs the printing tests run: the print scheduler, its admin tools and
// the PDF renderer. Started without a shell, output into a log file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/spawn.h"

namespace printing {

// Starts a program in a process group of its own (so that stopping it
// reaches its children); its standard output and error go to log. -1 on
// failure.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& log) {
  testspawn::TSpawnOptions o;
  o.OutputFile = log;
  o.OwnGroup = true;
  return testspawn::Spawn(argv, o);
}

// Runs a program to its end; its exit status, or -1.
inline int RunProgram(const std::vector<std::string>& argv, const std::string& log) {
  const pid_t pid = Spawn(argv, log);
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void StopProcess(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// A rendered page: 0x00RRGGBB, top row first.
struct TRaster {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t At(int x, int y) const {
    return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)];
  }
};

// Reads a binary PPM (P6, maxval 255) as mutool writes it.
inline bool ReadPpm(const std::string& path, TRaster& r) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> r.Width >> r.Height >> maxval;
  if (!in || magic != "P6" || maxval != 255 || r.Width <= 0 || r.Height <= 0) return false;
  in.get();
  std::vector<unsigned char> bytes(std::size_t(r.Width) * std::size_t(r.Height) * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) return false;
  r.Pixels.resize(std::size_t(r.Width) * std::size_t(r.Height));
  for (std::size_t i = 0; i < r.Pixels.size(); ++i)
    r.Pixels[i] = (std::uint32_t{bytes[3 * i]} << 16) | (std::uint32_t{bytes[3 * i + 1]} << 8) |
                  bytes[3 * i + 2];
  return true;
}

inline constexpr const char* Mutool = "/usr/bin/mutool";

// Page 1 of a PDF drawn at dpi dots per inch, no anti-aliasing.
inline bool RenderPdf(const std::string& pdf, int dpi, const std::string& work, TRaster& r) {
  const std::string ppm = work + "/render.ppm";
  unlink(ppm.c_str());
  if (RunProgram({Mutool, "draw", "-q", "-A", "0", "-r", std::to_string(dpi), "-c", "rgb", "-o",
                  ppm, pdf, "1"},
                 work + "/mutool.log") != 0)
    return false;
  const bool ok = ReadPpm(ppm, r);
  unlink(ppm.c_str());
  return ok;
}

}  // namespace printing
