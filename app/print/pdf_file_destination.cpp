// The "PDF file" destination: documents folder, new file names, the target.
#include "app/print/pdf_file_destination.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/print/print_queues.h"
#include "app/print/pdf_target.h"

namespace {

// An empty HOME counts as unset; the user database comes next, and the root folder is the last
// resort.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file: "$HOME/..." or an
// absolute path, in double quotes. Anything else counts as not set.
std::string ConfiguredDocuments(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.pop_back();
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value == "$HOME")
      found = home;
    else if (value.rfind("$HOME/", 0) == 0)
      found = home + value.substr(5);
    else if (!value.empty() && value.front() == '/')
      found = value;
  }
  return found;
}

// write may take fewer bytes than it is given, so the loop goes on from done. A call broken off by
// a signal is repeated; a return of 0 is treated as an I/O error, since retrying could go on for
// ever.
bool WriteAll(int fd, const std::vector<unsigned char>& bytes, std::string& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The ending is added as text, so a stem with a dot keeps all of it: "v1.2" gives "v1.2.pdf".
std::string Candidate(const std::string& folder, const std::string& stem, int n) {
  std::string name = stem;
  if (n > 1) name += " (" + std::to_string(n) + ")";
  return (std::filesystem::path(folder) / (name + ".pdf")).string();
}

// BeginDocument must come before Deliver, which takes the file's stem from stem_. An empty folder_
// stays empty and is resolved anew at each Deliver.
class TPdfFileTarget : public TPdfTarget {
 public:
  explicit TPdfFileTarget(std::string folder)
      : TPdfTarget(PdfFileSheet()), folder_(std::move(folder)) {}

 protected:
  void BeginDocument(const std::string& name) override {
    stem_ = name;
    // A file name of our own making: no folder parts from the document name.
    for (char& c : stem_)
      if (c == '/') c = '_';
  }
  std::string SheetFailure() const override { return "The PDF file could not be made: "; }
  std::string PlaceFailure() const override {
    return "The page could not be put into the PDF file: ";
  }
  bool Deliver(const std::vector<unsigned char>& pdf) override {
    const std::string folder = folder_.empty() ? DocumentsFolder() : folder_;
    std::string error;
    // An empty path is the sign of failure; error then holds the reason.
    if (WriteNewPdf(folder, stem_, pdf, error).empty()) {
      Fail("The PDF file could not be written in " + folder + ": " + error);
      return false;
    }
    return true;
  }

 private:
  std::string folder_;
  std::string stem_;
};

}  // namespace

// A relative XDG_CONFIG_HOME is ignored like an empty one. The folder returned need not exist, as
// WriteNewPdf creates it.
std::string DocumentsFolder() {
  const std::string home = HomeFolder();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string configFolder =
      config && config[0] == '/' ? std::string(config) : home + "/.config";
  const std::string configured = ConfiguredDocuments(configFolder + "/user-dirs.dirs", home);
  if (!configured.empty()) return configured;
  return home + "/Documents";
}

std::string WriteNewPdf(const std::string& folder, const std::string& stem,
                        const std::vector<unsigned char>& bytes, std::string& error) {
  std::error_code ec;
  // A folder that is already there is no error, and with ec failures are reported without an
  // exception.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = ec.message();
    return "";
  }
  // O_EXCL makes taking the name and creating the file one step: a file (or
  // a link) of that name, made by anyone at any time, is never replaced.
  constexpr int MaxTries = 10000;
  for (int n = 1; n <= MaxTries; ++n) {
    const std::string path = Candidate(folder, stem, n);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    // Only a taken name leads to the next number; another error, such as a folder without write
    // permission, ends the search at once.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = std::strerror(errno);
      return "";
    }
    bool ok = WriteAll(fd, bytes, error);
    // close can report a write that failed late, so it counts too. It is called even after a
    // failed WriteAll, whose message is then kept.
    if (close(fd) != 0 && ok) {
      error = std::strerror(errno);
      ok = false;
    }
    if (!ok) {
      unlink(path.c_str());  // ours, and only half written
      return "";
    }
    return path;
  }
  error = "every file name is taken";
  return "";
}

TSheetGeometry PdfFileSheet() {
  TSheetGeometry g;
  g.DotsPerInchX = g.DotsPerInchY = 300;
  // Width and Length are in hundredths of a millimetre: 21000 is 210 mm, about 2480 dots at 300
  // per inch.
  g.Width = 21000;
  g.Length = 29700;
  g.Left = g.Top = 0;
  return g;
}

std::unique_ptr<TPrintTargetBase> MakePdfFileTarget(const std::string& folder) {
  return std::make_unique<TPdfFileTarget>(folder);
}
