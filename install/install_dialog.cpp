/*
 * Runs the installation. The dialog collects the target and DLL directories, and CheckDirectories
 * validates them. OnOk stores both with trailing slashes, creates the target path and starts the
 * step table. RunStep executes one step per queued call, and Advance increments counter_ and
 * queues the next call, so the event loop repaints the progress labels between steps; an unpack
 * that waits resumes from the process's finished signal instead. Stop ends the run on a failure
 * and leaves the dialog open until the user closes it with result 0, while the End step closes it
 * with result 1.
 */
#include "install/install_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "install/desktop_entries.h"
#include "install/done_dialog.h"
#include "install/help_dialog.h"
#include "install/messages.h"
#include "install/path_checks.h"
#include "install/profile.h"

namespace orvena {

namespace {

QLabel* Label(QWidget* parent, const char* id, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(id));
  return label;
}

QPushButton* Button(QWidget* parent, const char* id, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(id));
  return button;
}

// Drops every trailing slash but keeps a lone root: "/opt/ORVENA//" gives "/opt/ORVENA", and "/"
// stays "/".
QString WithoutSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

}  // namespace

InstallDialog::InstallDialog(InstallSources sources, std::span<const Step> steps, QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)), steps_(steps) {
  setObjectName(QStringLiteral("dialog100"));
  setWindowTitle(QStringLiteral("Orvena Installation..."));

  // A base directory that the profile recorded earlier is offered first; when there is none, the
  // field starts with the home directory plus "/ORVENA".
  QString recorded = ReadBaseDir();
  if (recorded.isEmpty()) recorded = QDir::homePath() + QStringLiteral("/ORVENA");
  targetEdit_ = new QLineEdit(WithoutSlash(recorded), this);
  targetEdit_->setObjectName(QStringLiteral("field101"));
  dllEdit_ = new QLineEdit(QDir::homePath() + QStringLiteral("/.local/lib"), this);
  dllEdit_->setObjectName(QStringLiteral("field112"));

  auto* fields = new QGridLayout;
  fields->addWidget(Label(this, "label102", QStringLiteral("Zielverzeichnis:")), 0, 0);
  fields->addWidget(targetEdit_, 0, 1);
  fields->addWidget(Label(this, "label111", QStringLiteral("OS/2 DLL Verzeichnis:")), 1, 0);
  fields->addWidget(dllEdit_, 1, 1);

  auto* progress = new QFrame(this);
  progress->setObjectName(QStringLiteral("frame109"));
  progress->setFrameShape(QFrame::Box);
  createLabel_ = Label(progress, "label103", QStringLiteral("erzeuge:"));
  createText_ = Label(progress, "text105", QStringLiteral("..."));
  unpackLabel_ = Label(progress, "label107", QStringLiteral("entpacke:"));
  unpackText_ = Label(progress, "text108", QStringLiteral("..."));
  createLabel_->setEnabled(false);
  unpackLabel_->setEnabled(false);
  auto* progressLayout = new QGridLayout(progress);
  progressLayout->addWidget(createLabel_, 0, 0);
  progressLayout->addWidget(createText_, 0, 1);
  progressLayout->addWidget(unpackLabel_, 1, 0);
  progressLayout->addWidget(unpackText_, 1, 1);
  progressLayout->setColumnStretch(1, 1);

  auto* buttons = new QFrame(this);
  buttons->setObjectName(QStringLiteral("frame110"));
  buttons->setFrameShape(QFrame::Box);
  ok_ = Button(buttons, "button1", QStringLiteral("Ok"));
  cancel_ = Button(buttons, "button2", QStringLiteral("Abbruch"));
  help_ = Button(buttons, "button113", QStringLiteral("Hilfe"));
  ok_->setDefault(true);
  auto* buttonLayout = new QHBoxLayout(buttons);
  buttonLayout->addWidget(ok_);
  buttonLayout->addWidget(cancel_);
  buttonLayout->addWidget(help_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(progress);
  layout->addWidget(buttons);
  setMinimumWidth(480);

  connect(ok_, &QPushButton::clicked, this, &InstallDialog::OnOk);
  // Abbruch ends with 0, like reject, but OnOk disables it once the run starts.
  connect(cancel_, &QPushButton::clicked, this, [this] { done(0); });
  connect(help_, &QPushButton::clicked, this, &InstallDialog::OnHelp);
}

void InstallDialog::reject() {
  // While the steps run the dialog cannot be closed; once they have stopped
  // on a failure, closing it ends the installation unfinished.
  if (running_) return;
  done(0);
}

void InstallDialog::OnHelp() {
  HelpDialog help(this);
  help.exec();
}

void InstallDialog::OnOk() {
  // When a check fails nothing is stored and the fields stay editable; the box shows the first
  // failing check's caption and text.
  if (const auto error = CheckDirectories(targetEdit_->text(), dllEdit_->text())) {
    ShowError(this, error->caption, error->text);
    return;
  }
  // Both are stored with a trailing slash so that steps can append names directly: "/opt/ORVENA"
  // becomes "/opt/ORVENA/", and the step directory "CONFIG" then gives "/opt/ORVENA/CONFIG".
  dll_ = WithSlash(dllEdit_->text());
  target_ = WithSlash(targetEdit_->text());
  // With all three buttons disabled and reject ignoring close requests while running_ is set, the
  // steps cannot be interrupted once they start.
  ok_->setEnabled(false);
  cancel_->setEnabled(false);
  help_->setEnabled(false);
  createLabel_->setEnabled(true);
  CreateTargetPath();
  // Removes any DECDATA.BIN left in the target before the archives are unpacked; if no such file
  // exists, nothing happens.
  QFile::remove(target_ + QStringLiteral("DECDATA.BIN"));
  counter_ = 0;
  running_ = true;
  // Queued rather than called directly, so OnOk returns first and the disabled buttons and enabled
  // label repaint before the first step runs.
  QMetaObject::invokeMethod(this, &InstallDialog::RunStep, Qt::QueuedConnection);
}

void InstallDialog::CreateTargetPath() {
  // Every directory from the first below the root to T itself; one that
  // cannot be made is reported and the rest are still tried.
  QString path;
  // For "/opt/ORVENA/" the parts are "opt" and "ORVENA", so "/opt" is handled first and then
  // "/opt/ORVENA".
  for (const QString& part : target_.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    path += QLatin1Char('/') + part;
    if (QFileInfo(path).isDir()) continue;
    if (!QDir().mkdir(path))
      ShowError(this, MessageCaption(kFailure, 14), QStringLiteral("Verzeichnis kann nicht erzeugt werden"));
  }
}

// Moves to the next record and queues it instead of calling RunStep directly, so the stack does
// not grow with the table and the dialog repaints between steps.
void InstallDialog::Advance() {
  ++counter_;
  QMetaObject::invokeMethod(this, &InstallDialog::RunStep, Qt::QueuedConnection);
}

// counter_ also moves past the failed step, but clearing running_ makes any later RunStep call
// return at once and lets reject close the dialog with 0.
void InstallDialog::Stop() {
  ++counter_;
  running_ = false;
  stopped_ = true;
}

void InstallDialog::RunStep() {
  // Guards against a queued call that arrives after Stop, and against a table without an End
  // record running past its last element.
  if (!running_ || counter_ >= steps_.size()) return;
  const Step& step = steps_[counter_];
  const QString dir = QString::fromUtf8(step.directory);
  const QString title = QString::fromUtf8(step.title);
  switch (step.kind) {
    // Result 1 is what MainWindow treats as a complete installation.
    case StepKind::End:
      running_ = false;
      done(1);
      return;
    case StepKind::MakeDir:
      createLabel_->setEnabled(true);
      createText_->setText(target_ + dir);
      // The result of mkdir is ignored, so a directory that already exists is not an error.
      QDir().mkdir(target_ + dir);
      break;
    case StepKind::UnpackTarget:
    case StepKind::UnpackSubdir:
    case StepKind::UnpackDll:
      // Unpack decides on its own when to advance, so this case returns rather than reaching the
      // Advance below.
      Unpack(step);
      return;
    // The notice is modal, so the run continues only after the user has closed it.
    case StepKind::DiskChange:
      ShowNotice(this, QStringLiteral("Diskettenwechsel !"),
                 QStringLiteral("Bitte Diskette %1 einlegen").arg(step.parameter));
      break;
    case StepKind::StartProgram:
      StartProgram(step);
      return;
    case StepKind::Completion: {
      DoneDialog box(this);
      box.exec();
      break;
    }
    // Only the first "?S" in the setup string becomes T, before the string is parsed:
    // "ICONFILE=?SORVENCO.png" with T "/opt/ORVENA/" gives the icon "/opt/ORVENA/ORVENCO.png".
    case StepKind::Folder:
      // A folder that cannot be written is not reported.
      WriteFolder(title, ParseSetup(ReplaceFirstTarget(QString::fromUtf8(step.extra), target_)));
      break;
    case StepKind::ProgramObject:
      // Program entries go into the folder that the Folder step created, named by kFolderLocation.
      WriteProgram(QLatin1String(kFolderLocation), ProgramObjectEntry(step, target_));
      break;
  }
  // Only the cases that break reach this line; the unpack, start-program and End cases advance or
  // stop on their own.
  Advance();
}

void InstallDialog::Unpack(const Step& step) {
  unpackLabel_->setEnabled(true);
  unpackText_->setText(QString::fromUtf8(step.title));

  QString dest;
  // For the target, the slash is dropped so the unpacker gets "/opt/ORVENA" rather than
  // "/opt/ORVENA/". A subdirectory destination such as "/opt/ORVENA/CONFIG" has no trailing slash,
  // while the DLL directory keeps its own.
  if (step.kind == StepKind::UnpackTarget) dest = WithoutSlash(target_);
  else if (step.kind == StepKind::UnpackSubdir) dest = target_ + QString::fromUtf8(step.directory);
  else dest = dll_;
  const QString archive = sources_.Archive(QString::fromUtf8(step.name));
  const QString program = sources_.Unpacker();

  // The archive and the destination go to the unpacker as two arguments.
  auto* process = new QProcess(this);
  process->setProgram(program);
  process->setArguments({archive, dest});
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->start();
  // A timeout of -1 waits without limit for the start. A failed start deletes the process at once
  // and stops the run.
  if (!process->waitForStarted(-1)) {
    delete process;
    const bool target = step.kind == StepKind::UnpackTarget;
    // The caption is 07 for the target archive and 09 for the others; only the others also get a
    // second box naming the archive, the destination and the unpacker.
    ShowError(this, MessageCaption(kFailure, target ? 7 : 9),
              QStringLiteral("Datei kann nicht entpackt werden"));
    if (!target) ShowError(this, archive + QLatin1Char(' ') + dest, program);
    Stop();
    return;
  }
  // With parameter 1 the run waits for the unpacker to exit and checks the result; otherwise it
  // moves on at once and the exit result is never looked at.
  const bool wait = step.parameter == 1;
  connect(process, &QProcess::finished, this,
          [this, process, at = &step, wait](int code, QProcess::ExitStatus status) {
            // deleteLater rather than delete, because the process is still emitting this signal.
            process->deleteLater();
            // A crash or a nonzero exit code counts as a failure: exit code 0 after a normal exit
            // is the only success.
            if (wait) UnpackEnded(*at, status != QProcess::NormalExit || code != 0);
          });
  if (!wait) Advance();
}

void InstallDialog::UnpackEnded(const Step& step, bool failed) {
  if (!failed) {
    Advance();
    return;
  }
  // The archive did not land whole: the installation cannot be complete.
  ShowError(this, MessageCaption(kFailure, step.kind == StepKind::UnpackTarget ? 8 : 10),
            QStringLiteral("Fehler beim Warten auf Prozessausführung"));
  Stop();
}

void InstallDialog::StartProgram(const Step& step) {
  // T plus the step directory serves as both the program's folder and its working directory; only
  // the first "?S" in the parameters becomes T, so "/H?SCONFIG/ORVENA.HLP" gives
  // "/H/opt/ORVENA/CONFIG/ORVENA.HLP".
  const QString dir = target_ + QString::fromUtf8(step.directory);
  const QString program = dir + QLatin1Char('/') + QString::fromUtf8(step.name);
  const QStringList args = ParameterArguments(QString::fromUtf8(step.extra), target_, false);
  // startDetached does not wait for the program to finish: the program runs on by itself, and the
  // run advances as soon as it has started.
  if (!QProcess::startDetached(program, args, dir)) {
    ShowError(this, MessageCaption(kFailure, 11), QStringLiteral("Programm kann nicht gestartet werden"));
    Stop();
    return;
  }
  Advance();
}

}  // namespace orvena
