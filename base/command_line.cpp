#include "base/command_line.h"

#include <getopt.h>

#include <cstdio>
#include <iostream>

namespace {

constexpr int HelpOption = 1000, VersionOption = 1001;

// Every option's getopt_long value: its short letter, else 256 + its index.
int OptionValue(const std::vector<TOptionSpec>& specs, size_t i) {
  return specs[i].Short ? static_cast<unsigned char>(specs[i].Short) : 256 + static_cast<int>(i);
}

// The option as typed, without a value attached by '='.
std::string AsTyped(const char* arg) {
  const std::string text = arg ? arg : "";
  return text.substr(0, text.find('='));
}

// Why glibc refused a long option: unknown, or the prefix of several.
std::string LongOptionProblem(const std::string& typed, const std::vector<TOptionSpec>& specs) {
  const std::string prefix = typed.substr(2);
  std::vector<std::string> names{"help", "version"};
  for (const TOptionSpec& s : specs) names.push_back(s.Long);
  std::string matches;
  int count = 0;
  for (const std::string& name : names)
    if (!prefix.empty() && name.compare(0, prefix.size(), prefix) == 0)
      matches += (count++ ? ", --" : "--") + name;
  if (count > 1) return "option '" + typed + "' is ambiguous: " + matches;
  return "unknown option '" + typed + "'";
}

}  // namespace

std::string ParseCommandLine(int argc, char** argv, const std::vector<TOptionSpec>& specs,
                             TCommandLine& line) {
  // ':' first: a missing value is told apart from an unknown option.
  std::string shorts = ":h";
  std::vector<option> longs;
  for (size_t i = 0; i < specs.size(); ++i) {
    const TOptionSpec& s = specs[i];
    if (s.Short) shorts += std::string(1, s.Short) + (s.TakesValue ? ":" : "");
    longs.push_back({s.Long.c_str(), s.TakesValue ? required_argument : no_argument, nullptr,
                     OptionValue(specs, i)});
  }
  longs.push_back({"help", no_argument, nullptr, HelpOption});
  longs.push_back({"version", no_argument, nullptr, VersionOption});
  longs.push_back({nullptr, 0, nullptr, 0});

  line = TCommandLine();
  opterr = 0;
  optind = 0;  // glibc: start afresh, whatever a parse before left
  for (;;) {
    const int c = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr);
    if (c == -1) break;
    const char* typed = optind > 0 && optind <= argc ? argv[optind - 1] : nullptr;
    const bool longForm = typed && typed[0] == '-' && typed[1] == '-';
    if (c == ':') {
      const std::string name = longForm ? AsTyped(typed) : "-" + std::string(1, char(optopt));
      return "option '" + name + "' needs a value";
    }
    if (c == '?') {
      if (optopt == 0) return LongOptionProblem(AsTyped(typed), specs);
      // A known long option given a value with '=' that it does not take
      // (glibc then names it in optopt); else an unknown short one.
      if (longForm) return "option '" + AsTyped(typed) + "' takes no value";
      return "unknown option '-" + std::string(1, char(optopt)) + "'";
    }
    if (c == 'h' || c == HelpOption || c == VersionOption) {
      if (!line.Help && !line.Version) (c == VersionOption ? line.Version : line.Help) = true;
      continue;
    }
    for (size_t i = 0; i < specs.size(); ++i)
      if (OptionValue(specs, i) == c) line.Options[specs[i].Long] = optarg ? optarg : "";
  }
  for (int i = optind; i < argc; ++i) line.Operands.emplace_back(argv[i]);
  return {};
}

int ReadCommandLine(int argc, char** argv, const std::vector<TOptionSpec>& specs,
                    const std::string& name, const std::string& version, const std::string& usage,
                    TCommandLine& line) {
  const std::string problem = ParseCommandLine(argc, argv, specs, line);
  if (!problem.empty()) return UsageError(name, problem, usage);
  if (line.Help) {
    std::cout << usage;
    return 0;
  }
  if (line.Version) {
    std::cout << name << " " << version << "\n";
    return 0;
  }
  return -1;
}

int UsageError(const std::string& name, const std::string& message, const std::string& usage) {
  std::cerr << name << ": " << message << "\n"
            << usage.substr(0, usage.find('\n')) << "\n(" << name << " --help tells more)\n";
  return 2;
}
