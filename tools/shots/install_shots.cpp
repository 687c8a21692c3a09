// Screenshots of the installer's windows (a tool for looking at them, not
// part of the product): the information box, the installation dialog, the
// help box, an input-error box and the completion box.
//   install_shots INSTALL_DIR OUT_DIR
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "install/done_dialog.h"
#include "install/help_dialog.h"
#include "install/info_dialog.h"
#include "install/install_dialog.h"

namespace {

QDir gOut;

void Settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
}

void Shot(QWidget* w, const char* name) {
  w->show();
  Settle();
  w->grab().save(gOut.filePath(QStringLiteral("install-%1.png").arg(name)));
}

// Grabs the next modal box once it is up, then closes it.
void ShotModal(const char* name) {
  QTimer::singleShot(400, [name] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    w->grab().save(gOut.filePath(QStringLiteral("install-%1.png").arg(name)));
    std::printf("%s: caption \"%s\"\n", name, qPrintable(w->windowTitle()));
    w->close();
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: install_shots INSTALL_DIR OUT_DIR\n");
    return 2;
  }
  gOut = QDir(QString::fromLocal8Bit(argv[2]));
  orvena::InfoDialog info;
  Shot(&info, "info265");
  info.hide();
  orvena::InstallDialog dialog({QString::fromLocal8Bit(argv[1])}, orvena::ProductSteps());
  Shot(&dialog, "dialog100");
  orvena::HelpDialog help;
  Shot(&help, "help200");
  help.hide();
  dialog.findChild<QLineEdit*>("field101")->setText("ORVENA");  // not an absolute path
  ShotModal("error05");
  dialog.findChild<QPushButton*>("button1")->click();
  orvena::DoneDialog done;
  Shot(&done, "done266");
  return 0;
}
