// What every publisher tool shares on its command line: --help and
// --version, and the exit statuses.
#pragma once

#include <string>
#include <vector>

#ifndef QUILLET_VERSION
#define QUILLET_VERSION "0.0.0"
#endif

inline constexpr int ExitClean = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// The arguments after the program name.
std::vector<std::string> Arguments(int argc, char** argv);

// When the arguments ask for --help or --version, prints the usage text or
// "NAME VERSION" on standard output and returns true (the tool then exits 0).
bool AnswerHelpOrVersion(const std::vector<std::string>& args, const std::string& name,
                         const std::string& usage);

// Prints "NAME: message" and the usage's first line to standard error;
// returns ExitUsage.
int UsageError(const std::string& name, const std::string& message, const std::string& usage);

// Writes bytes to path through a temporary file renamed over it, so that a
// failed write never leaves half a file. False with `error` set on failure.
bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string& error);
// Reads a whole file. False with `error` set when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);
