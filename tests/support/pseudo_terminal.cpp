/*
 * Opens a pseudo-terminal pair and can lend its slave end to the process as standard input and
 * standard error. What Type writes to the master becomes input on the slave; what the process
 * writes to the slave waits at the master until Shown drains it. The guard keeps duplicates of the
 * real streams and puts them back when it ends.
 */
#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "dsm/terminal.h"

namespace Pictavo::Test {

// A step that fails leaves FSlave at -1, which Opened reports; O_NOCTTY keeps the terminal from
// becoming the controlling one.
PseudoTerminal::PseudoTerminal() {
  FMaster = posix_openpt(O_RDWR | O_NOCTTY);
  if (FMaster < 0) return;
  const char* name = grantpt(FMaster) == 0 && unlockpt(FMaster) == 0 ? ptsname(FMaster) : nullptr;
  if (name != nullptr) FSlave = open(name, O_RDWR | O_NOCTTY);
  // Reading back never waits: what has been written is there at once.
  fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
  if (FSlave >= 0) close(FSlave);
  if (FMaster >= 0) close(FMaster);
}

bool PseudoTerminal::Type(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(FMaster, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string PseudoTerminal::Shown() {
  std::string shown;
  char buffer[512];
  for (;;) {
    const ssize_t got = read(FMaster, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return shown;  // EAGAIN: all of it has been read
    shown.append(buffer, static_cast<std::size_t>(got));
  }
}

// The initialisers duplicate both streams before the body replaces them.
TerminalAsStandardStreams::TerminalAsStandardStreams(const PseudoTerminal& terminal)
    : FSavedInput(dup(STDIN_FILENO)), FSavedError(dup(STDERR_FILENO)) {
  dup2(terminal.Slave(), STDIN_FILENO);
  dup2(terminal.Slave(), STDERR_FILENO);
  unsetenv(Pictavo::Dsm::kNoTerminalVariable);
}

TerminalAsStandardStreams::~TerminalAsStandardStreams() {
  setenv(Pictavo::Dsm::kNoTerminalVariable, "1", 1);
  // Where dup failed there is nothing to put back.
  for (const auto& [saved, stream] : {std::pair{FSavedInput, STDIN_FILENO}, std::pair{FSavedError, STDERR_FILENO}}) {
    if (saved < 0) continue;
    dup2(saved, stream);
    close(saved);
  }
}

}  // namespace Pictavo::Test
