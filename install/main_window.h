// The installer's main window.  Once shown it opens the installation dialog;
// when that ends with the installation complete it records the target in the
// profile and creates the product's program entry, then closes.
#pragma once

#include <QWidget>
#include <span>

#include "install/install_steps.h"
#include "install/sources.h"

namespace orvena {

class InstallDialog;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  MainWindow(InstallSources sources, std::span<const Step> steps, QWidget* parent = nullptr);

  // The installation dialog while it is open, else null.
  InstallDialog* Dialog() const { return dialog_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OpenDialog();
  void DialogEnded(int result);

  InstallSources sources_;
  std::span<const Step> steps_;
  InstallDialog* dialog_ = nullptr;
  bool opened_ = false;
};

// The product's own program entry, created after a complete installation.
bool WriteProductEntry(const QString& target);

}  // namespace orvena
