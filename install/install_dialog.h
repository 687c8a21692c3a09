// The installation dialog: asks for the target and DLL directories, checks
// them, then runs the step table one step per queued call so the dialog
// repaints between steps.  It ends with 1 when the table ran to its end and
// with 0 when cancelled.
#pragma once

#include <QDialog>
#include <QString>
#include <span>

#include "install/install_steps.h"
#include "install/sources.h"

class QLabel;
class QLineEdit;
class QProcess;
class QPushButton;

namespace orvena {

class InstallDialog : public QDialog {
  Q_OBJECT
 public:
  InstallDialog(InstallSources sources, std::span<const Step> steps, QWidget* parent = nullptr);

  // The target directory with its trailing slash, once Ok was accepted.
  QString Target() const { return target_; }

  // True while the step table runs; false before Ok and once it stopped.
  bool Running() const { return running_; }

 public slots:
  void reject() override;

 private:
  void OnOk();
  void OnHelp();
  void CreateTargetPath();
  void RunStep();
  void Advance();
  void Stop();
  void Unpack(const Step& step);
  void UnpackEnded(const Step& step, bool failed);
  void StartProgram(const Step& step);

  InstallSources sources_;
  std::span<const Step> steps_;
  QString target_;  // T: with a trailing slash
  QString dll_;     // D: with a trailing slash
  std::size_t counter_ = 0;
  bool running_ = false;
  bool stopped_ = false;

  QLineEdit* targetEdit_;
  QLineEdit* dllEdit_;
  QLabel* createLabel_;
  QLabel* createText_;
  QLabel* unpackLabel_;
  QLabel* unpackText_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* help_;
};

}  // namespace orvena
