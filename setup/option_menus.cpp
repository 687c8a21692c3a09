// The dialer, scroll-back and paths menus of the configuration bar: plain
// items on fields of the record, and the scroll-back buffer following its
// switch when the menu closes.
#include <string>

#include "capture/scrollback.h"
#include "config/config.h"
#include "setup/config_menus.h"

namespace {

// The separator help line, made of Change's prefix without its ENTER part.
const char kLastMenuMove[] = "\xB1 ESC=last menu \xB1 ARROWS=move";

// Builds a help line; for example, Change("Toggle music / sounds") gives the shared prefix, a
// separator, then ENTER=Toggle music / sounds.
std::string Change(const char* what) { return std::string("\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=") + what; }

}  // namespace

ConfigMenuPage DialerMenuPage() {
  ConfigMenuPage page;
  // The labels are kept in variables so that HotPosition is given the same text the item shows.
  const char* startup = " Dialer on startup";
  const char* music = " Music on connect";
  const char* popup = " Popup on connect";
  const char* timeout = " Connect timeout";
  const char* redial = " Redial wait";
  const char* pacing = " inter-character Pacing";
  // Every item hands the address of its Options field to the menu, which writes the choice
  // straight into the record. The switches ('o') get only a change help line.
  page.Add(startup, 25, 3, 3, HotPosition(startup, 'D'), 'o', nullptr, &gConfig.Options.DialerOnStartup,
           Change("Toggle open dialer on Kestrune startup"));
  page.Add(music, 25, 3, 3, HotPosition(music, 'M'), 'o', nullptr, &gConfig.Options.Music,
           Change("Toggle music / sounds"));
  // The hot letter is the 'p' at the sixth place (the last one of "Popup");
  // hot keys are compared without regard to case, so P selects it.
  page.Add(popup, 25, 3, 3, 6, 'o', nullptr, &gConfig.Options.ConnectPopup,
           Change("Toggle VIO popup when dialer connects"));
  // Each of the three timing values ('d') also takes a second, edit help line, and each is shown
  // and edited 3 wide.
  page.Add(timeout, 25, 3, 3, HotPosition(timeout, 'C'), 'd', nullptr, &gConfig.Options.ConnectTimeout,
           Change("Change time to wait (seconds) for connect"),
           "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit time to wait (in seconds) for connect");
  page.Add(redial, 25, 3, 3, HotPosition(redial, 'R'), 'd', nullptr, &gConfig.Options.RedialWait,
           Change("Change time to wait for redial attempts"),
           "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit time to wait between redial attempts");
  page.Add(pacing, 25, 3, 3, HotPosition(pacing, 'P'), 'd', nullptr, &gConfig.Options.DialPacing,
           Change("Change inter-character pacing"),
           "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit inter-character pacing for init string & dialer");
  return page;
}

// Returns the run's result, as ScrollbackMenu and PathsMenu do.
int32_t DialerMenu() {
  ConfigMenuPage page = DialerMenuPage();
  ConfigMenuFrame frame{35, 2, 63, 9, 30, 0, 36, 65, 2, 9, true, false};
  return ConfigMenuRun(frame, page);
}

ConfigMenuPage ScrollbackMenuPage() {
  ConfigMenuPage page;
  const char* scrollback = " Scroll-back";
  const char* quote = " scroll-back Quote";
  const char* pacing = " quote character Pacing";
  page.Add(scrollback, 25, 3, 3, HotPosition(scrollback, 'S'), 'o', nullptr, &gConfig.Options.ScrollBack,
           Change("Toggle Scroll-back on/off"));
  // The quote prefix is shown 3 wide but may be edited to 10 bytes.
  page.Add(quote, 25, 3, 10, HotPosition(quote, 'Q'), 's', nullptr, gConfig.Options.QuotePrefix,
           Change("Change string placed before quoted lines"));
  page.Add(pacing, 25, 3, 3, HotPosition(pacing, 'P'), 'd', nullptr, &gConfig.Options.QuotePacing,
           Change("Change inter-character pacing for quote"),
           "\xB1 ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit inter-character pacing (in ms)");
  return page;
}

int32_t ScrollbackMenu() {
  // The switch is read before the run because the menu writes it in place. Only the before and
  // after values are compared, so turning it off and on again in one visit neither stops nor
  // resets the buffer.
  bool wasOn = gConfig.Options.ScrollBack != 0;
  ConfigMenuPage page = ScrollbackMenuPage();
  ConfigMenuFrame frame{42, 2, 70, 6, 30, 0, 43, 72, 2, 6, true, false};
  // The result is kept so it can be returned after the buffer has been adjusted.
  int32_t result = ConfigMenuRun(frame, page);
  // The buffer follows the switch at once: switched off it keeps its lines
  // but takes no more; switched on it starts afresh.
  bool isOn = gConfig.Options.ScrollBack != 0;
  if (wasOn && !isOn) ScrollbackStop();
  if (!wasOn && isOn) ScrollbackReset();
  return result;
}

ConfigMenuPage PathsMenuPage() {
  ConfigMenuPage page;
  // The paths are grouped in three arrays so that a blank line falls between the editor, the
  // directories and the files.
  struct Path {
    const char* label;
    char hot;
    char* field;
    const char* help;
    const char* editHelp;
  };
  const Path before[] = {
      {" Editor", 'E', gConfig.Options.Editor, "Change editor path and filename",
       "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit editor path and filename"},
  };
  const Path directories[] = {
      {" Script path", 'S', gConfig.Options.ScriptPath, "Change script path", "ARROWS=move \xB1"},
      {" Upload path", 'U', gConfig.Options.UploadDir, "Change default upload directory",
       "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit default upload directory   \xB1 blank=current dir"},
      {" Download path", 'D', gConfig.Options.DownloadDir, "Change default download directory",
       "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit default download directory \xB1 blank=current dir"},
  };
  const Path files[] = {
      {" usage Log file", 'L', gConfig.Options.LogFile, "Change usage log path and filename",
       "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit usage log path and filename"},
      {" Capture file", 'C', gConfig.Options.CaptureFile, "Change capture path and filename",
       "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit capture path and filename"},
      {" Scroll back save", 'r', gConfig.Options.ScrollBackFile, "Change scroll back save path and filename",
       "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit scroll back save path and filename"},
      {" screen Dump", 'D', gConfig.Options.DumpFile, "Change screen dump path and filename",
       "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit screen dump path and filename"},
  };
  // Every path gets a 22-wide label, is shown and edited 50 wide, and has both help lines.
  auto add = [&page](const Path& p) {
    page.Add(p.label, 22, 50, 50, HotPosition(p.label, p.hot), 's', nullptr, p.field, Change(p.help), p.editHelp);
  };
  for (const Path& p : before) add(p);
  page.Blank(kLastMenuMove);
  for (const Path& p : directories) add(p);
  page.Blank(kLastMenuMove);
  for (const Path& p : files) add(p);
  return page;
}

int32_t PathsMenu() {
  ConfigMenuPage page = PathsMenuPage();
  ConfigMenuFrame frame{2, 2, 77, 13, 73, 0, 3, 75, 2, 13, true, false};
  return ConfigMenuRun(frame, page);
}
