// Shared pieces of the publisher tools' tests: a scratch folder, small book
// sources and pictures, running the tool programs.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/bookwriter/bookwriter.h"
#include "tests/common/spawn.h"
#include "tools/common/png_read.h"

namespace tooltest {

inline std::string Tool(const std::string& name) {
  return std::string(QUILLET_BINARY_DIR) + "/tools/" + name;
}
// The bare reader to bind into; in a build without the SDL backend, the
// headless reader program stands in (binding does not care which).
inline std::string BareReader() {
  const std::string sdl = std::string(QUILLET_BINARY_DIR) + "/app/quillet-reader";
  return std::filesystem::exists(sdl) ? sdl
                                      : std::string(QUILLET_BINARY_DIR) + "/app/quillet-drive";
}
// A page whose payload unpacks to just over the reader's 4 MiB for a page:
// one line of 1,050,000 empty items (4,200,033 bytes).
inline PageSpec OverLimitPage() {
  PageSpec page;
  LineSpec line;
  line.Items.assign(1050000, ItemSpec{});
  page.Lines.push_back(line);
  return page;
}
inline std::string SampleBook() { return std::string(QUILLET_BINARY_DIR) + "/sample/guide.book"; }

struct TRun {
  int Status = -1;     // exit status, -1 when it did not exit normally
  std::string Output;  // standard output and standard error together
};

// Runs a program (no shell) in the folder cwd, with XDG folders of the
// scratch folder so that nothing touches the user's settings.
inline TRun Run(const std::vector<std::string>& argv, const std::string& cwd) {
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return {};
  // Scratch files of the tools go here too, where a test can look.
  std::error_code ec;
  std::filesystem::create_directories(cwd + "/tmp", ec);
  testspawn::TSpawnOptions o;
  o.Cwd = cwd;
  o.OutputFd = pipefd[1];
  o.Env = {{"XDG_CONFIG_HOME", cwd + "/config"},
           {"XDG_DATA_HOME", cwd + "/data"},
           {"TMPDIR", cwd + "/tmp"}};
  const pid_t pid = testspawn::Spawn(argv, o);
  close(pipefd[1]);
  TRun run;
  if (pid < 0) {
    close(pipefd[0]);
    return run;
  }
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(pipefd[0], buffer, sizeof buffer)) > 0) run.Output.append(buffer, size_t(n));
  close(pipefd[0]);
  const int status = testspawn::WaitExit(pid, std::chrono::seconds(280));
  run.Status = status >= 0 && status < 128 ? status : -1;
  return run;
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// An RGBA PNG of w x h whose pixels come from f(x, y) -> 0xAARRGGBB.
template <typename F>
void WritePicture(const std::string& path, int w, int h, F f) {
  std::vector<std::uint32_t> pixels(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] = f(x, y);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_BGRA;
  png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), w * 4, nullptr);
  png_image_free(&image);
}

struct TPng {
  int Width = 0, Height = 0, BitDepth = 0, ColourType = -1;
  std::vector<std::uint32_t> Pixels;  // 0x00RRGGBB
};

// Reads a PNG: how it is stored (from its header chunk) and its pixels.
inline TPng ReadPngFile(const std::string& path) {
  TPng out;
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  if (bytes.size() < 33 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return out;
  out.BitDepth = bytes[24];
  out.ColourType = bytes[25];
  TRgbaPicture picture;
  std::string error;
  if (!ReadPng(path, picture, error)) return TPng();
  out.Width = picture.Width;
  out.Height = picture.Height;
  for (std::uint32_t p : picture.Pixels) out.Pixels.push_back(p & 0x00FFFFFFu);
  return out;
}

// A scratch folder, removed afterwards.
class ScratchTest : public ::testing::Test {
 protected:
  std::string Dir;
  void SetUp() override {
    char pattern[] = "/tmp/ql-tools-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    Dir = made;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  std::string Path(const std::string& name) const { return Dir + "/" + name; }
  TRun RunTool(const std::string& tool, std::vector<std::string> args) const {
    args.insert(args.begin(), Tool(tool));
    return tooltest::Run(args, Dir);
  }
};

// A small source: a cover, three chapters over five pages, a table of
// contents with page references, links inside and out, a picture, all
// alignments and a forced page break.
inline std::string SmallSource(bool withCover = true) {
  std::ostringstream s;
  s << "title: Small Book\nauthor: A. Tester\npublisher: Test Press\nedition: 2\n"
       "width: 680\nheight: 450\nmargins: 25 25 365 35\nfirst-pair-page: 1\n";
  if (withCover) s << "cover: cover.png\n";
  s << "background: paper.png\ntransparent: #F0E8D8\nspine: #806040\n---\n"
       "# Contents {#contents}\n\n"
       "[First](#one) \\fill {page:one}\n\n"
       "[Second](#two) \\fill {page:two}\n\n"
       "[Third](#three) \\fill {page:three}\n\n"
       "\\pagebreak\n"
       "# One {#one}\n\n"
       "Some **bold** and *italic* words, a [link home](#contents) and one "
       "[outside](https://example.org). ";
  for (int i = 0; i < 12; ++i) s << "The quick brown fox jumps over the lazy dog again and again. ";
  s << "\n\n![](picture.png)\n\n"
       "\\align center\nA centred line.\n\n\\align right\nA line set right.\n\n"
       "\\align left\nA left line that is long enough to wrap once across the narrow column "
       "here.\n\n"
       "\\align justify\n"
       "## Two {#two}\n\n";
  for (int i = 0; i < 30; ++i)
    s << "Words to fill the pages until they overflow onto another page. ";
  s << "\n\nSee page {page:three} for the end.\n\n"
       "\\pagebreak\n# Three {#three}\n\nThe end.\n";
  return s.str();
}

// The pictures SmallSource names, in folder.
inline void SmallPictures(const std::string& folder) {
  WritePicture(folder + "/cover.png", 340, 450, [](int x, int y) {
    return 0xFF000000u | std::uint32_t(x % 256) << 16 | std::uint32_t(y % 256) << 8 | 0x40;
  });
  WritePicture(folder + "/paper.png", 40, 30,
               [](int x, int y) { return 0xFFF0E8D8u - std::uint32_t((x + y) % 3); });
  // A disc on a transparent ground: drawn over the page background.
  WritePicture(folder + "/picture.png", 60, 40, [](int x, int y) {
    const int dx = x - 30, dy = y - 20;
    return dx * dx + dy * dy < 18 * 18 ? 0xFF3060A0u : 0x00000000u;
  });
}

}  // namespace tooltest
