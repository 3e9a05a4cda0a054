#include "cli/terminal_ui.h"

#include <gtest/gtest.h>

namespace clipray {
namespace {

TEST(TerminalUi, StopHintNamesCtrlCInTheChosenLanguage) {
  struct Case {
    std::string window, terminal;
  };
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
    EXPECT_EQ(StopHint(texts), c.terminal);
  }
}

TEST(TerminalUi, KeepsEveryMessageAndTheOverwriteAnswer) {
  TerminalUserInterface::Options options;
  options.overwrite = OverwriteAnswer::No;
  options.showProgress = false;
  TerminalUserInterface ui(options);
  ::testing::internal::CaptureStderr();
  ui.ShowMessage("first", MessageIcon::kError);
  EXPECT_FALSE(ui.AskYesNo("Replace it?"));
  ui.ShowMessage("second", MessageIcon::kInformation);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(ui.DeclinedOverwrite());
}

}  // namespace
}  // namespace clipray
