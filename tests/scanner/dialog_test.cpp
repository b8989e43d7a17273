// The virtual scanner's dialog on the terminal: the prompt's answers, and a whole acquisition
// with the dialog on a pseudo-terminal standing in for the user's.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "dsm/source_kit/scan_prompt.h"
#include "tests/scanner/scanner_fixture.h"
#include "tests/support/pseudo_terminal.h"

namespace Pictavo::Test::Scanner {
namespace {

using Dsm::DialogChoice;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The scanner's prompt as the user sees it.
constexpr std::string_view kScanPrompt = "Pictavo Virtual Scanner: [S]can or [C]ancel? ";

// Everything readable from fd without waiting.
std::string Drain(int fd) {
  // The test still holds the write end of the pipe open, so a plain read would block once the text
  // is used up. The poll with a timeout of zero ends the loop instead, which is enough because the
  // writer has finished before this is called.
  std::string text;
  char buffer[512];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) return text;
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

std::size_t Occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  // The search goes on one character after the last match, so overlapping matches would count as
  // well.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The number of prompts is one for the first question and one more for each line that is no
// answer.
struct AnswerCase {
  const char* name;
  std::string typed;
  DialogChoice choice;
  std::size_t prompts;
};

class PromptTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(PromptTest, ReadsLinesUntilScanOrCancel) {
  const AnswerCase& c = GetParam();
  // The function under test reads from input[0] and writes its prompt to output[1]; the test keeps
  // the other two ends. The few typed bytes fit into the pipe, so they can be written before
  // anyone reads.
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  ASSERT_EQ(write(input[1], c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
  close(input[1]);  // the end of the input follows what was typed
  EXPECT_EQ(Dsm::AskScanOrCancel(input[0], output[1], kScanPrompt), c.choice);
  const std::string shown = Drain(output[0]);
  EXPECT_EQ(Occurrences(shown, kScanPrompt), c.prompts) << shown;
  for (const int fd : {input[0], output[0], output[1]}) close(fd);
}

// In AskedAgain the x and the empty line are refused and the third line is taken in spite of its
// leading space, so the prompt appears three times. An s without a line end still counts when the
// input ends there. If the input ends without an answer, the choice is to cancel, so no scan
// starts unasked.
INSTANTIATE_TEST_SUITE_P(Scanner, PromptTest,
                         ::testing::Values(AnswerCase{"Scan", "s\n", DialogChoice::Scan, 1},
                                           AnswerCase{"ScanInCapitals", "Scan\n", DialogChoice::Scan, 1},
                                           AnswerCase{"Cancel", "C\n", DialogChoice::Cancel, 1},
                                           AnswerCase{"CancelAfterSpaces", "   cancel\n", DialogChoice::Cancel, 1},
                                           AnswerCase{"AskedAgain", "x\n\n s\n", DialogChoice::Scan, 3},
                                           AnswerCase{"LastLineWithoutItsEnd", "q\ns", DialogChoice::Scan, 2},
                                           AnswerCase{"EndOfInputCancels", "", DialogChoice::Cancel, 1},
                                           AnswerCase{"OnlyNonsenseCancels", "maybe\n", DialogChoice::Cancel, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard input and standard error on a pseudo-terminal for the length of the test.
class TerminalTest : public ScannerTest {
 protected:
  void SetUp() override {
    ScannerTest::SetUp();
    // A skip in SetUp leaves out the test body but TearDown still runs, so FStreams may be empty
    // there.
    if (!FTerminal.Opened()) GTEST_SKIP() << "no pseudo-terminal";
    FStreams.emplace(FTerminal);
  }

  void TearDown() override {
    // Resetting an empty optional does nothing, so this is also right after a skip and after a
    // test that has already called RestoreStreams.
    RestoreStreams();
    ScannerTest::TearDown();
  }

  void RestoreStreams() { FStreams.reset(); }
  void Type(std::string_view text) { ASSERT_TRUE(FTerminal.Type(text)); }
  std::string Shown() { return FTerminal.Shown(); }

 private:
  Pictavo::Test::PseudoTerminal FTerminal;
  // Declared after FTerminal, which it is built from, so it is destroyed before the terminal.
  std::optional<Pictavo::Test::TerminalAsStandardStreams> FStreams;
};

TEST_F(TerminalTest, CancellingTheDialogAsksTheApplicationToCloseTheSource) {
  Open();
  // The answer is typed before the source is enabled and waits in the terminal, because Enable
  // would otherwise sit at the prompt with nobody to type.
  Type("c\n");
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  RestoreStreams();
  EXPECT_THAT(Shown(), HasSubstr(std::string(kScanPrompt)));
  // Cancelling sends the close request and no MSG_XFERREADY. The source does not disable itself:
  // the application still has to send MSG_DISABLEDS, as the end of the test does.
  EXPECT_THAT(RequestsToApplication(), ElementsAre(MSG_CLOSEDSREQ));
  TW_HANDLE handle{};
  EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_FAILURE) << "no transfer is ready";
  TDCUserInterface ui{};
  EXPECT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS) << "still enabled, state 5";
}

TEST_F(TerminalTest, ChoosingScanTransfersWithAProgressLineWhileIndicatorsAreOn) {
  Open();
  ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
  Type("s\n");
  ASSERT_EQ(Enable(true), TWRC_SUCCESS);
  EXPECT_THAT(RequestsToApplication(), ElementsAre(MSG_XFERREADY));
  // Two pages were asked for, so one is pending after the first and none after the second. The
  // indicators are on by default, and the size in the progress line is the 8.5 x 11.69 inch bed at
  // the default 100 dpi.
  EXPECT_EQ(TransferPage().countAfter, 1);
  EXPECT_EQ(TransferPage().countAfter, 0);
  RestoreStreams();
  const std::string shown = Shown();
  EXPECT_THAT(shown, HasSubstr("Pictavo Virtual Scanner: page 1 scanned, 850 x 1169 dots"));
  EXPECT_THAT(shown, HasSubstr("Pictavo Virtual Scanner: page 2 scanned"));
}

TEST_F(TerminalTest, NoProgressLineWithIndicatorsOffAndNoPromptWithoutTheDialog) {
  Open();
  // The indicators must be switched off before Enable, as the source takes sets in state 4 only.
  ASSERT_EQ(SetOneValue(CAP_INDICATORS, TWTY_BOOL, 0), TWRC_SUCCESS);
  ASSERT_EQ(SetOneValue(CAP_XFERCOUNT, TWTY_INT16, 1), TWRC_SUCCESS);
  ASSERT_EQ(Enable(false), TWRC_SUCCESS);
  EXPECT_EQ(TransferPage().countAfter, 0);
  RestoreStreams();
  const std::string shown = Shown();
  EXPECT_THAT(shown, Not(HasSubstr("scanned")));
  EXPECT_THAT(shown, Not(HasSubstr(std::string(kScanPrompt))));
}

}  // namespace
}  // namespace Pictavo::Test::Scanner
