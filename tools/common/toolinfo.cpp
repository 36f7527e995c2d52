#include "tools/common/toolinfo.h"

int ReadToolCommandLine(int argc, char** argv, const std::vector<TOptionSpec>& specs,
                        const std::string& name, const std::string& usage, TCommandLine& line) {
  return ReadCommandLine(argc, argv, specs, name, QUILLET_VERSION, usage, line);
}

int OneOperand(const TCommandLine& line, const std::string& what, const std::string& name,
               const std::string& usage, std::string& operand) {
  if (line.Operands.empty()) return UsageError(name, "no " + what + " given", usage);
  if (line.Operands.size() > 1) return UsageError(name, "one " + what + " only", usage);
  operand = line.Operands.front();
  return -1;
}
