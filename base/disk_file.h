// Files on disk: the unbuffered disk stream and the directory search.
#pragma once

#include <memory>
#include <string>

#include "base/streams.h"

// A file on disk, unbuffered. The stream owns the open file.
class TDiskFile : public TFile {
 public:
  // Creates (or empties) the file and opens it for reading and writing.
  static std::unique_ptr<TDiskFile> CreateNew(const std::string& name);
  // Opens an existing file for reading and writing, keeping its content;
  // creates it empty when FileExists does not find it.
  static std::unique_ptr<TDiskFile> OpenOrCreate(const std::string& name);
  // Opens an existing file read-only; never creates or changes a file.
  // Returns null when the file cannot be opened (or is a directory).
  static std::unique_ptr<TDiskFile> OpenForReading(const std::string& name);

  ~TDiskFile() override;
  TDiskFile(const TDiskFile&) = delete;
  TDiskFile& operator=(const TDiskFile&) = delete;

  bool IsOpen() const { return Handle >= 0; }

  int32_t Size() override;
  // Smaller: cut the file off there; equal: clamp the position; larger:
  // nothing at all (the file is never extended). Read-only: nothing.
  void SetSize(int32_t n) override;
  int32_t Position() override;
  void Seek(int32_t n) override;
  void Write(const void* buffer, int32_t count) override;
  int32_t Read(void* buffer, int32_t count) override;

 private:
  explicit TDiskFile(int handle) : Handle(handle) {}
  int Handle = -1;        // platform file handle, -1 when the open failed
  bool ReadOnly = false;  // opened by OpenForReading
};

// True when a directory search for name finds an entry: a file, a directory,
// or (for a name with * or ?) any entry matching the pattern.
bool FileExists(const std::string& name);
