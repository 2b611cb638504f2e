// The programs started as a newcomer starts them: --help and --version answer in French and end
// with status 0 on a machine without a display, an unknown option is refused with status 2, and the
// windows' program started where no display exists says so and how to run it headless (status 5).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Programs.h"

namespace {

struct Program {
  const char* name;
  const char* path;
};

const std::vector<Program> kPrograms = {CLASSEMENT_PROGRAM_ROWS};

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `path arguments` without any display in its environment (`environment` adds NAME=value
// settings), at most 60 s, and collects its status and both outputs.
Outcome RunProgram(const std::string& path, const std::string& arguments,
            const std::string& environment = "") {
  static std::atomic<int> counter{0};
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() /
      ("classement-cli-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(scratch);
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment +
                              " CLASSEMENT_PREFIX='" + scratch.string() + "/prefix' timeout 60 '" +
                              path + "' " + arguments + " </dev/null >'" + (scratch / "out").string() +
                              "' 2>'" + (scratch / "err").string() + "'";
  const int status = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = ReadAll(scratch / "out");
  outcome.err = ReadAll(scratch / "err");
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return outcome;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CommandLine, HelpAnswersInFrenchWithoutADisplay) {
  ASSERT_FALSE(kPrograms.empty());
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const Outcome help = RunProgram(program.path, "--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_TRUE(Contains(help.out, "Utilisation : ")) << help.out;
    EXPECT_TRUE(Contains(help.out, "--version")) << help.out;
    EXPECT_TRUE(Contains(help.out, "Code de sortie")) << help.out;
    EXPECT_EQ(help.err, "");
  }
}

TEST(CommandLine, VersionIsTheProjectsWithoutADisplay) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const Outcome version = RunProgram(program.path, "--version");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string(program.name) + " " + CLASSEMENT_VERSION + "\n");
    EXPECT_EQ(version.err, "");
  }
}

TEST(CommandLine, UnknownOptionIsABadCommandLine) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const Outcome bad = RunProgram(program.path, "--aide-moi");
    EXPECT_EQ(bad.status, 2) << bad.out << bad.err;
    EXPECT_TRUE(Contains(bad.err, "Utilisation : ")) << bad.err;
  }
}

// The windows' program where its windows cannot appear: told in French, status 5, nothing done.
TEST(CommandLine, WindowsWithoutADisplayAreRefusedInWords) {
  const std::string program = CLASSEMENT_WINDOWS_PROGRAM;
  if (program.empty()) GTEST_SKIP() << "the windows are not part of this build";
  // A display number nobody serves (no socket for it).
  std::string unreachable;
  for (int number = 87; number < 120 && unreachable.empty(); ++number) {
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
      unreachable = ":" + std::to_string(number);
    }
  }
  ASSERT_FALSE(unreachable.empty());
  struct Case {
    const char* name;
    std::string environment;
  } cases[] = {
      {"no display named", ""},
      {"X asked for, none named", "QT_QPA_PLATFORM=xcb"},
      {"a display nobody serves", "DISPLAY=" + unreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome started = RunProgram(program, "", c.environment);
    EXPECT_EQ(started.status, 5) << started.err;
    EXPECT_TRUE(Contains(started.err, "écran")) << started.err;
    EXPECT_TRUE(Contains(started.err, "classement-courriers --headless")) << started.err;
    EXPECT_EQ(started.out, "");
  }
  // The headless mode needs none: with no answer left it closes the window and ends normally.
  const Outcome headless = RunProgram(program, "--headless");
  EXPECT_NE(headless.status, 5) << headless.err;
  EXPECT_TRUE(Contains(headless.out, "\"event\":\"exit\"")) << headless.out;
}

}  // namespace
