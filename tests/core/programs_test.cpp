// Child programs: quoting of names, the command processor, the shell escape
// on the headless host, and the thousands format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "config/config.h"
#include "core/programs.h"
#include "platform/child_process.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/console.h"
#include "support/temp_dir.h"

namespace {

// Groups of three digits are counted from the right and joined by commas, and a minus sign stays
// in front of the first group, so -1234 gives "-1,234"; values under 1000, 0 included, come back
// with no comma.
TEST(FormatThousands, Groups) {
  const std::pair<long, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"}, {100000, "100,000"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(FormatThousands(n), text) << n;
}

TEST(ChildProgram, QuotedNameArrivesAsOneArgumentAndRunsNothingElse) {
  TempDir dir;
  // The name holds a space, a semicolon, both forms of command substitution and single quotes. The
  // files checked below appear only if some part of the name was run as a command rather than
  // passed as text.
  const std::string name = "a b;c.txt $(touch pwned) `touch pwned2` 'q'";
  std::string out = dir.File("args");
  // The child writes each argument it got on a line of its own.
  std::string cmd = "printf '%s\\n' " + ShellQuote(name) + " > " + ShellQuote(out);
  EXPECT_EQ(ChildRunCommandLine(cmd, dir.path()), 0);
  // One line holding the whole name shows that printf got exactly one argument, with nothing
  // split, expanded or dropped.
  EXPECT_EQ(ReadFileBytes(out), name + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("pwned2")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("c.txt")));
}

TEST(ChildProgram, ExitStatusAndStartFailure) {
  // ChildRunCommandLine returns the command's own exit status. ChildRunArgv returns -1 both when
  // the program cannot be found and when the work directory cannot be entered.
  EXPECT_EQ(ChildRunCommandLine("exit 3", ""), 3);
  EXPECT_EQ(ChildRunArgv({"/no/such/program"}, ""), -1);
  EXPECT_EQ(ChildRunArgv({"true"}, "/no/such/dir"), -1);
  EXPECT_TRUE(ProgramExists("sh"));
  EXPECT_FALSE(ProgramExists("no-such-program-here"));
}

TEST(ChildProgram, EditorReceivesTheFileNameUnchanged) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  ConfigSetCreationDefaults(0, 25);
  std::string log = dir.File("editor.log");
  // The editor setting is a command line, and the file name arrives after it as a single argument.
  // With this printf as the editor, the log gets the name on one line exactly as EditFile was
  // given it.
  std::string editor = "printf '%s\\n' >" + log;
  // The command plus its terminating NUL must fit the fixed Editor buffer, or snprintf would cut
  // it and the test would run something other than what it built.
  ASSERT_LT(editor.size(), sizeof gConfig.Options.Editor);
  std::snprintf(gConfig.Options.Editor, sizeof gConfig.Options.Editor, "%s", editor.c_str());
  EditFile("a b;c.txt");
  EXPECT_EQ(ReadFileBytes(log), "a b;c.txt\n");
}

// Whether the display has shown two texts on consecutive rows while the
// editor ran.
std::string gShownText, gShownNext;
bool gShown = false;
// Installed as the display's change listener, this scans consecutive row pairs after every change
// and latches gShown. The error window is caught while it is up, even though it is gone by the
// time EditFile returns.
void WatchDisplay() {
  for (int r = 0; r + 1 < DisplayRows() && !gShown; ++r)
    gShown = DisplayRowText(r).find(gShownText) != std::string::npos &&
             DisplayRowText(r + 1).find(gShownNext) != std::string::npos;
}

// An editor the command processor cannot find or run (exit 127 or 126) is
// reported on the screen; an editor's own failure is its business.
TEST(ChildProgram, EditorThatCannotStartIsReported) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  ConfigSetCreationDefaults(0, 25);
  DisplaySetRows(25);
  ConWindow(1, 1, 80, 24);
  const struct {
    const char* editor;
    const char* comspec;
    const char* shown;  // nullptr: no error window
    // The last case points COMSPEC at a path that does not exist, so the command processor itself
    // cannot start and the shell error shows instead of the editor error.
    const char* next;
  } cases[] = {
      {"no-such-editor-here", nullptr, " The editor could not be started:", "   no-such-editor-here "},
      {"E", nullptr, " The editor could not be started:", "   E "},
      {"exit 126", nullptr, " The editor could not be started:", "   exit 126 "},
      {"exit 1", nullptr, nullptr, nullptr},
      {"true", nullptr, nullptr, nullptr},
      {"true", "/no/such/processor", " An error has occured while shelling to DOS!", " Make sure"},
  };
  const char* oldComspec = std::getenv("COMSPEC");
  // The value is copied because a later setenv may invalidate the pointer getenv returned.
  std::string comspec = oldComspec ? oldComspec : "";
  DisplaySetChangeListener(&WatchDisplay);
  for (const auto& c : cases) {
    std::snprintf(gConfig.Options.Editor, sizeof gConfig.Options.Editor, "%s", c.editor);
    if (c.comspec) setenv("COMSPEC", c.comspec, 1);
    // Row 5 is filled with 'Z' so the check after EditFile can prove that whatever window opened
    // has put the screen back.
    DisplayFillCells(5, 0, 'Z', 7, 80);
    KeyboardFlush();
    // The key is queued before EditFile so the error window's wait ends at once. The flush removes
    // a key left over from an earlier case that showed no window.
    KeyboardPush(0x3920);  // the key that closes an error window
    // Cases that expect no window still watch for "could not be started", so an unexpected error
    // window makes gShown true and fails the case.
    gShownText = c.shown ? c.shown : "could not be started";
    gShownNext = c.next ? c.next : "";
    gShown = false;
    EditFile("notes.txt");
    if (oldComspec)
      setenv("COMSPEC", comspec.c_str(), 1);
    else
      unsetenv("COMSPEC");
    EXPECT_EQ(gShown, c.shown != nullptr) << c.editor;
    EXPECT_EQ(DisplayRowText(5), std::string(80, 'Z')) << c.editor;  // the screen is back
  }
  DisplaySetChangeListener(nullptr);
  KeyboardFlush();
}

TEST(ShellEscape, RunsTheCommandInTheWorkDirAndComesBack) {
  TempDir dir;
  std::string before = std::filesystem::current_path().string();
  ConfigSetCreationDefaults(0, 25);
  DisplaySetRows(25);
  ConWindow(1, 1, 80, 24);
  DisplayFillCells(0, 0, 'Z', 7, 80);
  // The command must run in WorkDir, while the process's own current directory is the same
  // afterwards as before.
  WorkDir = dir.path();
  KeyboardFlush();
  KeyboardPush(0x3920);  // the key that returns after the command
  ShellEscape(":touch made-here");
  EXPECT_TRUE(std::filesystem::exists(dir.File("made-here")));
  EXPECT_EQ(std::filesystem::current_path().string(), before);
  EXPECT_EQ(DisplayRowText(0), std::string(80, 'Z'));  // the screen is back
}

TEST(DefaultEditor, PrefersTheEnvironmentElseAnExistingProgram) {
  const char* oldVisual = std::getenv("VISUAL");
  const char* oldEditor = std::getenv("EDITOR");
  std::string visual = oldVisual ? oldVisual : "", editor = oldEditor ? oldEditor : "";
  setenv("VISUAL", "myeditor --wait", 1);
  // VISUAL is returned verbatim, arguments included.
  EXPECT_EQ(DefaultEditor(), "myeditor --wait");
  unsetenv("VISUAL");
  unsetenv("EDITOR");
  std::string chosen = DefaultEditor();
  // With neither variable set, the choice is a program found on the system, or "vi" as the last
  // resort.
  EXPECT_TRUE(ProgramExists(chosen) || chosen == "vi") << chosen;
  if (oldVisual) setenv("VISUAL", visual.c_str(), 1);
  if (oldEditor) setenv("EDITOR", editor.c_str(), 1);
}

}  // namespace
