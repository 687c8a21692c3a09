// Shell escape, external programs and the editor.
#include "core/programs.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "capture/capture_state.h"
#include "config/config.h"
#include "core/phone_book_session.h"
#include "core/session.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/windows.h"

std::string WorkDir;

namespace {

bool TerminalHost() { return HostCurrentKind() == HostKind::Terminal && HostRunning(); }

// Text shown while the terminal belongs to the child: on the real terminal,
// or on the display when there is none.
void ChildScreenPrint(const std::string& text) {
  if (TerminalHost())
    TerminalWritePlain(text);
  else
    ConPrint("%s", text.c_str());
}

void ChildScreenWaitKey() {
  if (TerminalHost())
    TerminalWaitAnyKey();
  else
    GetKey(0);
}

std::string CurrentDir() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

void ReturnTo(const std::string& dir) {
  std::error_code ec;
  if (!dir.empty()) std::filesystem::current_path(dir, ec);
}

// Colour as an SGR sequence for text written to the real terminal.
std::string Sgr(int fg, int bg) {
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return "\033[0;" + std::string(fg & 8 ? "1;" : "") + std::to_string(30 + kAnsi[fg & 7]) + ";" +
         std::to_string(40 + kAnsi[bg & 7]) + "m";
}

// The command processor's exit codes for a command it found no program for
// and for one it could not execute.
constexpr int kShellNotFound = 127;
constexpr int kShellCannotRun = 126;

// The editor setting names nothing the command processor can run: without
// this window the processor's own complaint would vanish with the screen.
void EditorError(const std::string& editor) {
  const ColorsBlock& c = gConfig.Colors;
  WindowOpen(1, 6, 65, 15, c.MenuFg, c.MenuBg, c.MenuBorderFg, c.MenuBorderBg, "Shell Error", 0);
  ConPrint(" The editor could not be started:\n\r");
  ConPrint("   %.58s\n\r\n\r", editor.c_str());
  ConPrint(" The command processor found no program of that name, or\n\r");
  ConPrint(" could not run it.  Name an editor this machine has in the\n\r");
  ConPrint(" Editor setting of the configuration.\n\r\n\r");
  ConPrint(" Press any key...");
  GetKey(0);
  WindowClose();
}

}  // namespace

int RunProgram(const std::string& commandLine, int* exitStatus, int lineFd) {
  std::string dir = CurrentDir();
  HostSuspend();
  int status = lineFd >= 0 ? ChildRunCommandLineOnLine(commandLine, "", lineFd) : ChildRunCommandLine(commandLine, "");
  HostResume();
  ReturnTo(dir);
  if (exitStatus) *exitStatus = status;
  if (status < 0) {
    ConPrint("Function ERROR around line %d in module %s", 609, "C:noovr");
    return -1;
  }
  return 0;
}

void ShellError() {
  const ColorsBlock& c = gConfig.Colors;
  WindowOpen(1, 6, 65, 15, c.MenuFg, c.MenuBg, c.MenuBorderFg, c.MenuBorderBg, "Shell Error", 0);
  ConPrint(" An error has occured while shelling to DOS!\n\r");
  ConPrint(" Make sure COMMAND.COM is in the path or Kestrune directory\n\r");
  ConPrint(" and that you have enough memory to load DOS. (At least 80k)\n\r\n\r");
  ConPrint(" You currently have %luK RAM available to load DOS or an\n\r",
           static_cast<unsigned long>(sysconf(_SC_AVPHYS_PAGES) * (sysconf(_SC_PAGESIZE) / 1024)));
  ConPrint(" an external protocol.\n\r\n\r");
  ConPrint(" Press any key...");
  GetKey(0);
  WindowClose();
}

void ShellEscape(const std::string& text) {
  const Config& cfg = gConfig;
  std::string command = text.size() > 1 && text[0] == ':' ? text.substr(1) : std::string();
  std::string before = CurrentDir();
  // The book is saved first, so that what runs in the shell sees it as it
  // is, and read again afterwards, in case it was changed there.
  SessionReleasePhoneBook();
  ReturnTo(WorkDir);
  SavedScreen saved;
  ScreenSave(&saved);

  HostSuspend();
  if (TerminalHost()) TerminalWritePlain("\033[H\033[2J");
  if (!command.empty()) {
    ChildScreenPrint(Sgr(cfg.Colors.MessageFg, cfg.Colors.TerminalBg) + ">" + command + "\033[0m\r\n");
    if (ChildRunCommandLine(command, "") < 0) ChildScreenPrint("Function ERROR around line 609 in module C:noovr\r\n");
    ChildScreenPrint(Sgr(cfg.Colors.MessageFg, cfg.Colors.TerminalBg) + "Press any key to return to Kestrune..." +
                     "\033[0m");
    ChildScreenWaitKey();
  } else {
    ChildScreenPrint(Sgr(cfg.Colors.MessageFg, cfg.Colors.TerminalBg) +
                     "\r\nType EXIT then press <ENTER> to return to Kestrune\r\n\033[0m");
    LogWrite("Drop to OS/2 executed");
    ChildRunInteractive("");
  }
  HostResume();

  ScreenRestore(&saved);
  CursorTerminal();
  ReturnTo(before);
  SessionOpenPhoneBook();
}

void EditFile(const std::string& givenName) {
  char name[81] = {};
  std::strncpy(name, givenName.c_str(), 80);
  if (name[0] == '\0' && Prompt(name, "What file do you want to edit?", 5) != 0) return;
  if (name[0] == '\0') return;
  std::string editor = gConfig.Options.Editor;
  SavedScreen saved;
  ScreenSave(&saved);
  // The file name goes to the command processor quoted, so blanks and
  // metacharacters in it stay part of the one argument.
  int status = 0;
  if (RunProgram(editor + " " + ShellQuote(name), &status) == -1)
    ShellError();
  else if (status == kShellNotFound || status == kShellCannotRun)
    EditorError(editor);
  ScreenRestore(&saved);
  CursorTerminal();
}

void FileErrorExit(const char* kind) {
  char message[80];
  std::snprintf(message, sizeof message, "Sorry: %s while using %s file", "ERROR", kind);
  // During the shutdown there is nothing left to close down: end at once.
  if (ExitInProgress()) ExitAfterFailure(message);
  ConPrint("%s\n\r", message);
  ConPrint("Aborting...\n\r");
  SleepMs(2000);
  SessionCloseDown();
  ExitProgram();
}

int FileError(FILE* stream, const char* kind) {
  if (stream && !std::ferror(stream)) return 0;
  FileErrorExit(kind);
}

bool FileExists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

std::string DefaultEditor() {
  for (const char* var : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(var);
    if (value && *value) return value;
  }
  for (const char* candidate : {"sensible-editor", "editor", "nano", "vi"})
    if (ProgramExists(candidate)) return candidate;
  return "vi";
}
