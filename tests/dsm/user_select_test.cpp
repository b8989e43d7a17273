// MSG_USERSELECT at a terminal: standard input and standard error are a pseudo-terminal here,
// whose other end types the answer before the request is sent, so nothing waits.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "dsm/terminal.h"
#include "tests/dsm/dsm_fixture.h"

namespace Pictavo::Test {
namespace {

using namespace Pictavo;
using ::testing::HasSubstr;

// Puts a pseudo-terminal in place of fds 0 and 2 for the object's life.
class TerminalStandIn {
 public:
  TerminalStandIn() {
    FMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) return;
    FSlave = open(ptsname(FMaster), O_RDWR | O_NOCTTY);
    if (FSlave < 0) return;
    FSavedInput = dup(STDIN_FILENO);
    FSavedError = dup(STDERR_FILENO);
    dup2(FSlave, STDIN_FILENO);
    dup2(FSlave, STDERR_FILENO);
  }
  ~TerminalStandIn() {
    if (FSavedInput >= 0) dup2(FSavedInput, STDIN_FILENO);
    if (FSavedError >= 0) dup2(FSavedError, STDERR_FILENO);
    for (int fd : {FSavedInput, FSavedError, FSlave, FMaster}) {
      if (fd >= 0) close(fd);
    }
  }
  bool Ready() const { return FSavedError >= 0; }
  void Type(const std::string& keys) { ASSERT_EQ(write(FMaster, keys.data(), keys.size()), ssize_t(keys.size())); }
  // What the terminal shows so far (the manager's list and prompts, and the echoed keys).
  std::string Screen() {
    std::string text;
    const int flags = fcntl(FMaster, F_GETFL);
    fcntl(FMaster, F_SETFL, flags | O_NONBLOCK);
    char buffer[4096];
    for (ssize_t got; (got = read(FMaster, buffer, sizeof(buffer))) > 0;) text.append(buffer, std::size_t(got));
    fcntl(FMaster, F_SETFL, flags);
    // The terminal shows each line end as CR LF.
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    return text;
  }

 private:
  int FMaster = -1;
  int FSlave = -1;
  int FSavedInput = -1;
  int FSavedError = -1;
};

struct SelectCase {
  const char* name;
  const char* keys;         // typed before the request
  TW_UINT16 rc;
  const char* chosen;       // ProductName answered, on TWRC_SUCCESS
  const char* remembered;   // the configuration file afterwards, "" for none
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const SelectCase& c, std::ostream* out) { *out << c.name; }

class DsmUserSelectTest : public DsmTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(DsmUserSelectTest, TheUserChoosesFromANumberedList) {
  const SelectCase& c = GetParam();
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  unsetenv(Pictavo::Dsm::kNoTerminalVariable);
  TW_UINT16 rc = 0;
  TDCIdentity chosen = SourceNamed(kVirtualScannerName);
  std::string screen;
  {
    TerminalStandIn terminal;
    ASSERT_TRUE(terminal.Ready());
    terminal.Type(c.keys);
    rc = Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen);
    screen = terminal.Screen();
  }
  setenv(Pictavo::Dsm::kNoTerminalVariable, "1", 1);
  EXPECT_EQ(rc, c.rc);
  EXPECT_THAT(screen, HasSubstr("* 1) Pictavo Virtual Scanner\n"));
  EXPECT_THAT(screen, HasSubstr("  2) Pictavo Test Source\n"));
  if (c.rc == TWRC_SUCCESS) {
    EXPECT_STREQ(chosen.ProductName, c.chosen);
  }
  std::ifstream file(ConfigDirectory() / "pictavo" / "twain_32.conf");
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), c.remembered);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DsmUserSelectTest,
    ::testing::Values(
        SelectCase{"ANumber", "2\n", TWRC_SUCCESS, kTestSourceName, "default=Pictavo Test Source\n"},
        SelectCase{"EnterKeepsTheDefault", "\n", TWRC_SUCCESS, kVirtualScannerName,
                   "default=Pictavo Virtual Scanner\n"},
        SelectCase{"QCancels", "q\n", TWRC_CANCEL, nullptr, ""},
        SelectCase{"WrongAnswersAreAskedAgain", "0\n3\nabc\n1                    9\n 2 \n", TWRC_SUCCESS,
                   kTestSourceName, "default=Pictavo Test Source\n"},
        SelectCase{"TooManyWrongAnswersCancel", "9\n9\n9\n9\n9\n2\n", TWRC_CANCEL, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DsmUserSelectTest, TheChoiceBecomesTheDefaultOfLaterSessions) {
  TDCIdentity app = MakeApplication("App");
  ASSERT_EQ(OpenManager(app), TWRC_SUCCESS);
  unsetenv(Pictavo::Dsm::kNoTerminalVariable);
  TDCIdentity chosen{};
  {
    TerminalStandIn terminal;
    ASSERT_TRUE(terminal.Ready());
    terminal.Type("2\n");
    ASSERT_EQ(Call(app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_SUCCESS);
  }
  setenv(Pictavo::Dsm::kNoTerminalVariable, "1", 1);
  ASSERT_EQ(CloseManager(app), TWRC_SUCCESS);
  TDCIdentity later = MakeApplication("Later");
  ASSERT_EQ(OpenManager(later), TWRC_SUCCESS);
  TDCIdentity byDefault{};
  ASSERT_EQ(Call(later, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &byDefault), TWRC_SUCCESS);
  EXPECT_STREQ(byDefault.ProductName, kTestSourceName);
  // With no terminal, USERSELECT answers that remembered default.
  TDCIdentity selected{};
  ASSERT_EQ(Call(later, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &selected), TWRC_SUCCESS);
  EXPECT_STREQ(selected.ProductName, kTestSourceName);
}

}  // namespace
}  // namespace Pictavo::Test
