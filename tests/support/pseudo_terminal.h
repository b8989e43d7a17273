#pragma once
// A pseudo-terminal standing in for the user at the virtual scanner's own dialog: answers are
// typed in before they are asked for (so nothing ever waits), and what was written to the
// terminal can be read back afterwards.
#include <string>
#include <string_view>

namespace Pictavo::Test {

class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Opened() const { return FMaster >= 0 && FSlave >= 0; }
  int Slave() const { return FSlave; }
  bool Type(std::string_view text);
  // Everything written to the terminal since the last call, without waiting for more.
  std::string Shown();

 private:
  int FMaster = -1;
  int FSlave = -1;
};

// For the life of the guard this process's standard input and standard error are the
// terminal, and the sources may ask there (PICTAVO_DSM_NO_TTY unset). Everything is put back
// when it ends.
class TerminalAsStandardStreams {
 public:
  explicit TerminalAsStandardStreams(const PseudoTerminal& terminal);
  ~TerminalAsStandardStreams();
  TerminalAsStandardStreams(const TerminalAsStandardStreams&) = delete;
  TerminalAsStandardStreams& operator=(const TerminalAsStandardStreams&) = delete;

 private:
  int FSavedInput;
  int FSavedError;
};

}  // namespace Pictavo::Test
