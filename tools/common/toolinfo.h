// What every publisher tool shares on its command line: the options' reader
// (base/command_line.h) with --help and --version, whole files in and out
// with "-" for standard input and output (base/whole_file.h), and the exit
// statuses.
#pragma once

#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/whole_file.h"

#ifndef QUILLET_VERSION
#define QUILLET_VERSION "0.0.0"
#endif

inline constexpr int ExitClean = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// ReadCommandLine with the tools' version: -1 to go on, else the status to
// exit with (--help, --version, a bad option).
int ReadToolCommandLine(int argc, char** argv, const std::vector<TOptionSpec>& specs,
                        const std::string& name, const std::string& usage, TCommandLine& line);

// The one operand a tool takes (what names it, "BOOK"): -1 with operand set,
// or the usage error's status when there is none or more than one.
int OneOperand(const TCommandLine& line, const std::string& what, const std::string& name,
               const std::string& usage, std::string& operand);
