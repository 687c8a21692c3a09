// krxfer: the transfer status window.  It shows the progress of the file
// transfer krterm runs, read from krterm's transfer status socket, until the
// window is closed.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "kr_version.h"
#include "port/status_records.h"
#include "xferwin/xfer_window.h"

namespace {

// Prints the usage text with the socket path as it resolves at this moment.
void Help(FILE* to) {
  std::fprintf(to,
      "Usage: krxfer [--help] [--version] [Qt options]\n"
      "\n"
      "Shows in a small window on the desktop the progress of the file transfer\n"
      "that krterm is running: the file's name, a progress bar, the bytes\n"
      "transferred, the time left with the rate, and the transfer's error text;\n"
      "the window title carries the percentage and the file name.\n"
      "\n"
      "krxfer reads krterm's transfer status socket, a Unix-domain socket:\n"
      "  $KRXFER_SOCKET when set, else $XDG_RUNTIME_DIR/krxfer.sock,\n"
      "  else /tmp/krxfer-<uid>.sock (here: %s).\n"
      "While no krterm serves it, the window says \"Waiting for pipe\" and krxfer\n"
      "tries again every second, so it may be started before or after krterm.\n"
      "Closing the window ends it.\n"
      "\n"
      "Environment:\n"
      "  KRXFER_SOCKET    the status socket's path (as for krterm)\n"
      "  XDG_RUNTIME_DIR  the directory of the socket when KRXFER_SOCKET is not set\n"
      "  DISPLAY          the X display the window opens on\n"
      "\n"
      "  --help           this text\n"
      "  --version        the program's name and version\n",
      StatusSocketPath().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version are handled before QApplication is built, so they answer even where no
  // display can be opened.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Help(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("krxfer (Kestrune) %s\n", KR_VERSION);
      return 0;
    }
  }
  // QApplication removes from argv the Qt options it recognises and lowers argc to match.
  QApplication app(argc, argv);
  // Any argument that is still left is reported, and the program exits with status 2 after the
  // first one.
  for (int i = 1; i < argc; ++i) {
    // What Qt did not take is no option of ours.
    std::fprintf(stderr, "krxfer: unknown argument %s\n", argv[i]);
    Help(stderr);
    return 2;
  }
  XferWindow window(QString::fromLocal8Bit(StatusSocketPath().c_str()));
  window.dialog().show();
  const int status = app.exec();
  // Stops the window's socket reading once the event loop has returned, before main exits.
  window.Stop();
  return status;
}
