#pragma once
// Runs bin/pictavo-scan as a child process, the way a user starts it: in a working directory of
// the test's, standard input from /dev/null (nothing can wait for an answer), standard output and
// standard error captured, and this process's environment (see e2e_environment.h).
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pseudo_terminal.h"

namespace Pictavo::Test::EndToEnd {

using Pictavo::Test::PseudoTerminal;
using Pictavo::Test::TerminalAsStandardStreams;

struct ProgramRun {
  int exitCode = -1;  // -1: killed, or it did not end in good time
  std::string out;
  std::string err;
};

// With a terminal, standard input and standard error are the terminal instead, and the sources
// may ask there (PICTAVO_DSM_NO_TTY is not passed on); type the answers before the run.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& directory, const PseudoTerminal* terminal = nullptr);

ProgramRun RunScan(const std::vector<std::string>& args, const std::filesystem::path& directory,
                   const PseudoTerminal* terminal = nullptr);

}  // namespace Pictavo::Test::EndToEnd
