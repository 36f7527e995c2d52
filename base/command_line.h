// The command line of every program, read the GNU way (getopt_long): long
// options with their value after '=' or as the next argument, unambiguous
// abbreviations of long options, short options grouped (-qo FILE) or with
// their value attached (-oFILE), options and operands in any order, "--"
// ending the options. "-" is an operand (standard input or output, as the
// program says). --help (-h) and --version are known to every program.
#pragma once

#include <map>
#include <string>
#include <vector>

struct TOptionSpec {
  std::string Long;  // without the leading "--"
  char Short = 0;    // 0: no short form
  bool TakesValue = false;
};

struct TCommandLine {
  std::map<std::string, std::string> Options;  // long name -> value ("" for a flag); the last wins
  std::vector<std::string> Operands;           // in their order
  bool Help = false, Version = false;          // the first of them given, alone

  bool Has(const std::string& name) const { return Options.count(name) != 0; }
  std::string Value(const std::string& name) const {
    const auto it = Options.find(name);
    return it == Options.end() ? std::string() : it->second;
  }
};

// Reads argv (argc entries, argv[0] the program) against specs. Returns ""
// and fills line, or the message for a bad option ("unknown option
// '--bogus'", "option '-o' needs a value", "option '--quiet' takes no
// value", "option '--o' is ambiguous: --one, --other"). argv's order may be
// changed (options before operands), as getopt_long does.
std::string ParseCommandLine(int argc, char** argv, const std::vector<TOptionSpec>& specs,
                             TCommandLine& line);

// What a program's main does with its command line: -1 to go on with line
// filled; otherwise the exit status to end with, after printing the usage
// (--help, 0), "NAME VERSION" (--version, 0) or the bad option's message
// (UsageError, 2).
int ReadCommandLine(int argc, char** argv, const std::vector<TOptionSpec>& specs,
                    const std::string& name, const std::string& version, const std::string& usage,
                    TCommandLine& line);

// Prints "NAME: message", the usage's first line and a pointer to --help on
// standard error; returns 2, the status of bad usage.
int UsageError(const std::string& name, const std::string& message, const std::string& usage);
