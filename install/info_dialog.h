// The product information box shown at start: the product picture, the
// product line, the maker's line and an OK button; any button closes it.
#pragma once

#include <QDialog>

namespace orvena {

class InfoDialog : public QDialog {
  Q_OBJECT
 public:
  explicit InfoDialog(QWidget* parent = nullptr);
};

}  // namespace orvena
