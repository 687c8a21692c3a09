// Screenshots of the krxfer window (a tool for looking at it, not part of
// the product): shows the window from the program's own library and grabs it
// at three moments of a transfer that take_shots.sh runs: waiting for
// krterm, during a download, and once the line garbles the data.  Each shot
// is printed with the window's title and texts (the virtual display has no
// window manager to draw the title).
//   krxfer_shots OUT_DIR   (KRXFER_SOCKET names the socket)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <cstdio>

#include "xferwin/xfer_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: krxfer_shots OUT_DIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  XferWindow window(qEnvironmentVariable("KRXFER_SOCKET"));
  XferDlgProc& dialog = window.dialog();
  dialog.show();
  auto* message = dialog.findChild<QLabel*>("message");
  auto* bytes = dialog.findChild<QLabel*>("bytes");
  auto* time = dialog.findChild<QLabel*>("time");
  auto* slider = dialog.findChild<QSlider*>("progress");
  int phase = 0;
  auto shot = [&](const char* name) {
    dialog.grab().save(out.filePath(QStringLiteral("krxfer-%1.png").arg(name)));
    std::printf("%s: title \"%s\", message \"%s\", bytes \"%s\", time \"%s\", slider %d\n", name,
                qPrintable(dialog.windowTitle()), qPrintable(message->text()), qPrintable(bytes->text()),
                qPrintable(time->text()), slider->value());
    std::fflush(stdout);
  };
  // The script waits for these marks before it starts the transfer and
  // before it spoils the line.
  auto mark = [&](const char* name) { QFile(out.filePath(name)).open(QIODevice::WriteOnly); };
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const QString m = message->text();
    if (phase == 0 && m == "Waiting for pipe") {
      phase = 1;
      QTimer::singleShot(300, [&] {
        shot("waiting");
        mark("phase1");
      });
    } else if (phase == 1 && QRegularExpression("^\\d+% - ").match(dialog.windowTitle()).hasMatch() &&
               slider->value() >= 20 && !time->text().isEmpty()) {
      phase = 2;
      shot("transfer");
      mark("phase2");
    } else if (phase == 2 && !m.isEmpty() && m != "No errors have occured" && m != "Waiting for pipe" &&
               m != "No file being transfered") {
      phase = 3;
      QTimer::singleShot(200, [&] {
        shot("error");
        app.quit();
      });
    }
  });
  poll.start(50);
  QTimer::singleShot(180000, &app, &QApplication::quit);
  app.exec();
  window.Stop();
  return phase == 3 ? 0 : 1;
}
