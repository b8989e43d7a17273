#pragma once
// pictavo-scan beside the benchmark's bin/, run as a child with its standard error silenced:
// its peak resident size (wait4's ru_maxrss). The child's peak counts the memory of the process
// it was started from (the kernel carries the parent's high-water mark over the exec), so a
// benchmark measures it first, from a process still small.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace Pictavo::Bench {

struct ProgramPeak {
  std::string failure;  // empty when the page was written
  double peakMiB = 0;
};

// Runs pictavo-scan with `args`; a run that fails or writes no `page` is a failure. With
// `pageOnStandardOutput`, the child's standard output goes into `page`.
inline ProgramPeak ScanProgramPeak(const std::vector<std::string>& args, const std::filesystem::path& page,
                                   bool pageOnStandardOutput = false) {
  ProgramPeak result;
  const std::filesystem::path program =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "bin" / "pictavo-scan";
  std::vector<std::string> all = {program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string pageName = page.string();
  if (pageOnStandardOutput) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, pageName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.failure = "pictavo-scan could not be started: " + program.string();
    return result;
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      !std::filesystem::exists(page) || std::filesystem::file_size(page) == 0) {
    result.failure = "pictavo-scan wrote no page " + page.string();
    return result;
  }
  result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return result;
}

}  // namespace Pictavo::Bench
