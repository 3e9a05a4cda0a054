/*
 * StopHint rewrites a translated abort text so that it names Ctrl+C. TerminalUserInterface keeps
 * every shown message and answers AskYesNo from its configured overwrite answer. Away from a
 * terminal it writes progress as prefixed lines on stderr. Capturing stderr keeps that output out
 * of the test log, and in the last test the captured text is the result checked.
 */
#include "cli/terminal_ui.h"

#include <gtest/gtest.h>

namespace clipray {
namespace {

TEST(TerminalUi, StopHintNamesCtrlCInTheChosenLanguage) {
  struct Case {
    std::string window, terminal;
  };
  // Each translation names its key in its own words, and Ctrl+C takes that word's place; a text
  // that names no key gets "Ctrl+C: " in front. The byte escapes end their literals because a hex
  // escape would otherwise swallow the following c or e.
  const Case cases[] = {
      {"", "Press Ctrl+C to abort"},  // English, the built-in text
      {"Zum Abbrechen ESC dr\xC3\xBC"
       "cken",
       "Zum Abbrechen Ctrl+C dr\xC3\xBC"
       "cken"},
      {"Appuyez sur \xC3\x89"
       "chap pour interrompre",
       "Appuyez sur Ctrl+C pour interrompre"},
      {"Abort with the key", "Ctrl+C: Abort with the key"},
  };
  for (const Case& c : cases) {
    LocalizedTexts texts;
    if (!c.window.empty()) texts.SetTranslated("msgESCtoAbort", c.window);
    // A LocalizedTexts with nothing translated gives the built-in English hint.
    EXPECT_EQ(StopHint(texts), c.terminal);
  }
}

TEST(TerminalUi, KeepsEveryMessageAndTheOverwriteAnswer) {
  TerminalUserInterface::Options options;
  options.overwrite = OverwriteAnswer::kNo;
  options.showProgress = false;
  TerminalUserInterface ui(options);
  ::testing::internal::CaptureStderr();
  // With overwrite set to kNo, AskYesNo answers false and the interface remembers that it
  // declined. Messages of both icons are kept in order.
  ui.ShowMessage("first", MessageIcon::kError);
  EXPECT_FALSE(ui.AskYesNo("Replace it?"));
  ui.ShowMessage("second", MessageIcon::kInformation);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(ui.DeclinedOverwrite());
}

// Away from a terminal: a line when a stage starts and at each further tenth;
// --quiet keeps only the errors.
TEST(TerminalUi, LinesReplaceTheBarAwayFromATerminal) {
  struct Case {
    bool quiet;
    std::string said;
  };
  // For FLV encoding, 0% starts the stage, 5 and 9 stay within the first tenth, and 14 crosses 10.
  // 19 does not reach 20, 25 crosses it, and 100 ends the stage. The second ShowGauge(true) adds
  // no line.
  const Case cases[] = {
      {false,
       "a.avi: Extracting audio 50%\na.avi: FLV encoding 0%\na.avi: FLV encoding 14%\n"
       "a.avi: FLV encoding 25%\na.avi: FLV encoding 100%\na.avi: done\na.avi: broken\n"},
      {true, "a.avi: broken\n"},
  };
  for (const Case& c : cases) {
    TerminalUserInterface::Options options;
    options.progressLines = true;
    options.quiet = c.quiet;
    options.prefix = "a.avi: ";
    ::testing::internal::CaptureStderr();
    {
      // The interface lives in its own block, so it is destroyed before the captured stderr is
      // read.
      TerminalUserInterface ui(options);
      ui.SetGaugeHint("Extracting audio ");
      ui.SetGauge(50);
      ui.ShowGauge(true);
      ui.ShowGauge(true);
      ui.SetGaugeHint("FLV encoding ");
      for (int percent : {0, 5, 9, 14, 19, 25, 100}) ui.SetGauge(percent);
      ui.ShowGauge(false);
      ui.ShowMessage("done", MessageIcon::kInformation);
      ui.ShowMessage("broken", MessageIcon::kError);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.quiet;
  }
}

}  // namespace
}  // namespace clipray
