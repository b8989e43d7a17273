/*
 * Runs a program as a child process and gathers its exit code and output for a test. RunProgram
 * sends the streams to files in a new scratch directory, spawns the child in the given directory
 * and reads the files once WaitForExit has returned. With a terminal, standard input and standard
 * error go to its slave side instead, and only standard output is captured.
 */
#include "tests/e2e/scan_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/e2e_environment.h"

extern char** environ;

namespace Pictavo::Test::EndToEnd {
namespace {

// A run far beyond this is stuck: it is killed so that the test fails instead of hanging.
constexpr std::chrono::seconds kLongestRun{120};

// A file that does not exist reads as empty text, which is what run.err becomes when a terminal
// took standard error.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&FActions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&FActions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &FActions; }

 private:
  posix_spawn_file_actions_t FActions;
};

// Polls, since waitpid has no time limit. An exit status of 3 gives 3; death by a signal, a failed
// wait and a run past the limit all give -1.
int WaitForExit(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // Waits for the killed child so that it does not remain as a zombie.
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& directory, const PseudoTerminal* terminal) {
  const std::filesystem::path streams = NewScratchDirectory("streams");
  const std::string outFile = (streams / "out").string();
  const std::string errFile = (streams / "err").string();

  SpawnActions actions;
  if (terminal != nullptr) {
    posix_spawn_file_actions_adddup2(actions.Get(), terminal->Slave(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(actions.Get(), terminal->Slave(), STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Actions run in the order added, so the files above are opened before the directory changes. A
  // relative program path is resolved after it.
  posix_spawn_file_actions_addchdir_np(actions.Get(), directory.c_str());

  std::vector<std::string> argvText{program.string()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argvText, which must not change until the spawn.
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    // Dropped so that the child may use the terminal it is given. The 19 characters include the
    // equals sign, so a longer name with this beginning is kept.
    if (terminal != nullptr && std::strncmp(*variable, "PICTAVO_DSM_NO_TTY=", 19) == 0) continue;
    envp.push_back(*variable);
  }
  envp.push_back(nullptr);

  ProgramRun run;
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], actions.Get(), nullptr, argv.data(), envp.data()) != 0) return run;
  run.exitCode = WaitForExit(child);
  run.out = ReadText(outFile);
  run.err = ReadText(errFile);
  return run;
}

ProgramRun RunScan(const std::vector<std::string>& args, const std::filesystem::path& directory,
                   const PseudoTerminal* terminal) {
  return RunProgram(ProgramDirectory() / "pictavo-scan", args, directory, terminal);
}

}  // namespace Pictavo::Test::EndToEnd
