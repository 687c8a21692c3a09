// install: the Orvena installer.  Shows the product information box, then the
// main window with the installation dialog.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "install/artwork.h"
#include "install/info_dialog.h"
#include "install/main_window.h"
#include "kr_version.h"

namespace {

constexpr const char* kVersion = "1.2";

void PrintHelp(FILE* to) {
  std::fprintf(to,
      "Aufruf: install [--help | --version] [Qt-Optionen]\n"
      "Installiert Orvena %s: fragt nach dem Zielverzeichnis und dem DLL-Verzeichnis,\n"
      "entpackt die Archive BUNDLE0 bis BUNDLE5 (neben dem Programm, sonst im\n"
      "aktuellen Verzeichnis) und legt die Menüeinträge an.\n"
      "Das Entpackprogramm ist $ORVENA_UNPACK, sonst \"unpack\" neben install.\n"
      "Aus dem Paket installiert startet es der Befehl orvena-install.\n",
      kVersion);
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version are checked before QApplication is created, so they answer without
  // starting the GUI.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintHelp(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("install (Orvena-Installation) %s, Kestrune %s\n", kVersion, KR_VERSION);
      return 0;
    }
  }

  QApplication app(argc, argv);
  // QApplication removes the options it recognises from argv, so any argument still left is
  // unknown; the first one ends the program with exit status 2.
  for (int i = 1; i < argc; ++i) {
    // Was Qt nicht genommen hat, ist keine Option des Installationsprogramms.
    std::fprintf(stderr, "install: unbekannte Option %s\n", argv[i]);
    PrintHelp(stderr);
    return 2;
  }
  app.setWindowIcon(orvena::InstallerIcon());
  {
    // The information box runs modally before the main window is created, and its result is
    // ignored.
    orvena::InfoDialog info;
    info.exec();
  }
  // The sources are built from the directory the program itself runs from.
  orvena::MainWindow window({QCoreApplication::applicationDirPath()}, orvena::ProductSteps());
  window.show();
  // The exit status is 0 whatever the installation's outcome.
  app.exec();
  return 0;
}
