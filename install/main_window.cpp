/*
 * Drives the installer's main window. The first time it is shown, it queues the opening of the
 * installation dialog. The dialog's finished signal calls DialogEnded, which on result 1 records
 * the target and writes the product's program entry, then closes the window. WriteProductEntry
 * builds that entry from T, which carries a trailing slash.
 */
#include "install/main_window.h"

#include <QMetaObject>

#include "install/artwork.h"
#include "install/desktop_entries.h"
#include "install/install_dialog.h"
#include "install/messages.h"
#include "install/profile.h"

namespace orvena {

bool WriteProductEntry(const QString& target) {
  ProgramEntry entry;
  entry.title = QStringLiteral("ORVENA-Btx");
  entry.program = target + QStringLiteral("ORVENA");
  entry.startDir = target;
  entry.icon = target + QStringLiteral("ORVENCO.png");
  return WriteProgram(QLatin1String(kFolderLocation), entry);
}

MainWindow::MainWindow(InstallSources sources, std::span<const Step> steps, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), steps_(steps) {
  setObjectName(QStringLiteral("installWindow"));
  setWindowTitle(QStringLiteral("ORVENA INSTALLATION"));
  setWindowIcon(InstallerIcon());
  resize(640, 420);
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // showEvent can arrive again, for instance after the window was hidden; opened_ limits the
  // window to a single dialog.
  if (opened_) return;
  opened_ = true;
  // Queued so that the window is on screen before the modal dialog opens over it.
  QMetaObject::invokeMethod(this, &MainWindow::OpenDialog, Qt::QueuedConnection);
}

void MainWindow::OpenDialog() {
  dialog_ = new InstallDialog(sources_, steps_, this);
  // The dialog deletes itself when it closes, so DialogEnded only clears dialog_ and never deletes
  // it.
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  dialog_->setWindowModality(Qt::ApplicationModal);
  connect(dialog_, &QDialog::finished, this, &MainWindow::DialogEnded);
  dialog_->open();
}

void MainWindow::DialogEnded(int result) {
  if (result == 1) {
    const QString target = dialog_->Target();
    // The entry is written even when recording the base directory fails, and one error box covers
    // either failure.
    const bool recorded = WriteBaseDir(target);
    if (!WriteProductEntry(target) || !recorded)
      ShowError(this, MessageCaption(kFailure, 4), QStringLiteral("Objekt kann nicht erzeugt werden"));
  }
  dialog_ = nullptr;
  close();
}

}  // namespace orvena
