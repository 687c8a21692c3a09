// The start-up sequence: host, configuration, screen, emulation, port,
// terminal start-up screen and the terminal threads.
#include "core/startup.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/config.h"
#include "config/config_check.h"
#include "core/mouse.h"
#include "core/phone_book_session.h"
#include "core/programs.h"
#include "core/receive_filter.h"
#include "core/session.h"
#include "core/terminal.h"
#include "emulation/emulation.h"
#include "core/commands.h"
#include "core/emulation_host.h"
#include "keys/keys_fatal.h"
#include "keys/macro_run.h"
#include "keys/macro_screens.h"
#include "keys/translate_tables.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/event.h"
#include "platform/file_names.h"
#include "platform/file_save.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "port/port_driver.h"
#include "port/status_pipe.h"
#include "screen/console.h"
#include "screen/screen_image.h"
#include "screen/virtual_screen.h"
#include "screen/windows.h"
#include "setup/first_run.h"
#include "transfer/external_run.h"
#include "transfer/front_end.h"

namespace {

int32_t ReceiveBacklog() { return PortQueued(); }

}  // namespace

void StartupParseArguments(int argc, char** argv) {
  if (argc == 2 && strcasecmp(argv[1], "NOFIFO") == 0) PortNoFifo();
  // The script name follows "/S" directly ("/Slogin") or as the next argument.
  if (argc >= 2 && strncasecmp(argv[1], "/S", 2) == 0) {
    std::string name = argv[1] + 2;
    if (name.empty() && argc >= 3) name = argv[2];
    gTerminal.startupScript = name.substr(0, 80);
  }
}

StartupConfigResult StartupLoadConfig() {
  StartupConfigResult result;
  if (!ConfigExists() && HostCurrentKind() == HostKind::Terminal) {
    // On a display the user is asked for the device, modem, speed and
    // colours; the dialogue writes KR.CFG.
    FirstRunSetup({DefaultEditor(), gConsole.screenRows});
  } else if (!ConfigExists()) {
    // Without a display nobody can answer: the standard settings are used.
    ConfigSetCreationDefaults(0, 25);
    // A new configuration names an editor this machine has.
    CONFIG_SET_TEXT(gConfig.Options.Editor, DefaultEditor());
    if (FileSaveWhole(ConfigPath(), &gConfig, kConfigFileSize) != 0) {
      int err = errno;
      ConPrint("Sorry: error while opening config file\n\r");
      HostFatalExit(std::string("cannot create KR.CFG: ") + std::strerror(err));
    }
    result.created = true;
  }
  if (ConfigLoad() != 0) {
    int err = errno;
    ConfigSetCreationDefaults(0, 25);
    ConPrint("Cannot read %s (%s): using the built-in settings\n\r", ConfigPath(), std::strerror(err));
    SleepMs(1500);
    return result;
  }
  result.repaired = ConfigRepair(DefaultEditor());
  if (!result.repaired.empty()) {
    // The user's file stays as it is until the next save; the first time a
    // damaged file is met, a copy is kept beside it.
    std::string bad = std::string(ConfigPath()) + ".bad";
    if (access(bad.c_str(), F_OK) != 0) {
      std::ifstream in(ConfigPath(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      result.keptCopy = FileSaveWhole(bad, bytes) == 0;
    }
  }
  return result;
}

std::string StartupRepairMessage(const StartupConfigResult& result) {
  if (result.repaired.empty()) return {};
  // Long lists (a file of random bytes) name the first few and count the rest.
  constexpr size_t kNamed = 8;
  std::vector<std::string> names(result.repaired.begin(),
                                 result.repaired.begin() + std::min(result.repaired.size(), kNamed));
  if (result.repaired.size() > kNamed) names.push_back(std::to_string(result.repaired.size() - kNamed) + " more");
  // One line of explanation, then the names wrapped between words.
  std::string text = "KR.CFG holds settings this program cannot use. These now have standard values:\n\r";
  std::string list = ConfigFieldList(names) + ".", line;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(' ', start);
    std::string word = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.size() + 1 + word.size() > 78) {
      text += line + "\n\r";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end == std::string::npos ? list.size() : end + 1;
  }
  text += line + "\n\rKR.CFG itself is rewritten only when you save or exit";
  text += result.keptCopy ? "; a copy of it is in KR.CFG.bad.\n\r" : ".\n\r";
  return text;
}

void StartupDrawCurtain() {
  CursorHidden();
  ConWindow(1, 1, 80, gConsole.screenRows);
  ConSetAttribute(0x07);
  ConSetBackground(0);
  ConClearWindow();
  // A column of line characters in the middle grows to the full width.
  uint8_t strip[10 * 2];
  for (int r = 0; r < 10; ++r) {
    strip[2 * r] = 0xC4;
    strip[2 * r + 1] = 0x07;
  }
  ConWriteRect(40, 5, 40, 14, strip);
  for (int i = 40; i <= 79; ++i) {
    ConReadRect(40, 5, 40, 14, strip);
    ConWriteRect(80 - i, 5, 80 - i, 14, strip);
    ConWriteRect(i + 1 > 80 ? 80 : i + 1, 5, i + 1 > 80 ? 80 : i + 1, 14, strip);
    SleepMs(6);
  }
  ScreenImageDraw(kLogoImage, kLogoImageLength);
}

void KrtermMain(int argc, char** argv, const StartupOptions& options) {
  SignalsBlock();
  StartupParseArguments(argc, argv);
  KeyboardSetBreakHandler(OnBreakSignal);
  SignalsStart(SessionExitOnSignal, OnBreakSignal);

  bool terminal = !options.headless && isatty(0) && isatty(1);
  if (!HostStart(terminal ? HostKind::Terminal : HostKind::Headless)) HostStart(HostKind::Headless);
  // Every exit, the fatal ones included, leaves the terminal as it was found.
  std::atexit(HostStop);

  ConSetLines25();
  CursorTerminal();
  ConWindow(1, 1, 80, 25);
  ConSetAttribute(0x07);
  ConClearWindow();
  ConPrint("%s %s\n\r", kProductName, kVersion);

  // The program's own files stay where it started, wherever CHANGE DIR goes.
  WorkDir = std::filesystem::current_path().string();
  OwnFilesSetDir(WorkDir);
  StartupConfigResult loaded = StartupLoadConfig();
  if (loaded.created) {
    ConPrint("No configuration file was found: KR.CFG has been created with the standard settings\n\r"
             "(COM1, 2400 bps, colours \"Cool Cyan\").\n\r");
    PopupWait(6);
  }
  if (!loaded.repaired.empty()) {
    ConPrint("%s", StartupRepairMessage(loaded).c_str());
    PopupWait(10);
  }

  Config& cfg = gConfig;
  if (cfg.Display.ScreenRows != 25 && cfg.Display.ScreenRows != 43 && cfg.Display.ScreenRows != 50)
    cfg.Display.ScreenRows = 25;
  ConSetScreenRows(cfg.Display.ScreenRows);
  if (cfg.Display.ScreenRows > 25) {
    ConSetLines50();
    ConSetScreenRows(cfg.Display.ScreenRows);
    DisplaySetRows(cfg.Display.ScreenRows);
  }
  int termRows = cfg.Display.ScreenRows - (cfg.Display.StatusLine ? 1 : 0);
  ConWindow(1, 1, 80, termRows);

  // The phone book, before the macros; a user who gives up on it ends here.
  SessionInstallPhoneBookHooks();
  SessionOpenPhoneBook();

  MacroSetCommandRunner(RunCommand);
  KeysSetFileErrorExit(FileErrorExit);
  EmuSetHost(EmulationPortHost());
  MacroLoad();

  VsSetBacklogSource(ReceiveBacklog);
  VsInit(termRows);
  EmuSelect(cfg.Options.Emulation);
  XlateLoadBoth();

  StartupDrawCurtain();
  StatusMessage("\xB1                             Kestrune Communications                          \xB1",
                cfg.Display.StatusLineRow);
  SleepMs(700);

  ConWindow(1, 1, 80, termRows);
  ConSetBackground(cfg.Colors.TerminalBg);
  StartupInstallTransferHooks();
  // External protocol programs run through the program launcher on the line.
  ExternalSetLauncher([](const std::string& command, int lineFd, int* exitStatus) {
    return RunProgram(command, exitStatus, lineFd);
  }, ShellError);
  ProtocolTableBuildDefaults();
  ConClearWindow();
  CursorTerminal();

  MouseStart();
  MouseSetMode(1);

  PortSetEchoHandler(TerminalEchoTyped);
  WatchSetKeyAction(ReadKeyAndAct);
  PortReaderStart();
  TerminalStart();
  // The transfer status socket; a second copy of the program finds the first
  // one serving it, says so and runs without.
  if (!StatusPipeOpen(StatusPipePath()) && gStatusPipe.inUse)
    ConPrint("The transfer status socket %s is in use by another program; this one runs without it.\n\r",
             StatusPipePath().c_str());
  SessionStartThreads();

  // The main thread serves the transfer status socket for the rest of the run.
  StatusPipeServe();
}

void StartupInstallTransferHooks() {
  TransferSetSessionHooks(SessionTransferPriorities, [](std::function<void()> downloads) {
    RxGate.Reset();
    SessionPost([downloads] {
      TerminalPause();
      downloads();
      TerminalResume();
    });
  });
}
