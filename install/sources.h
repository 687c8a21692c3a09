// Where the installer finds its archives and the unpacking program.
#pragma once

#include <QString>

namespace orvena {

struct InstallSources {
  QString appDir;  // the directory of the installer itself

  // appDir/NAME when it exists, else NAME in the current directory.
  QString Archive(const QString& name) const;

  // $ORVENA_UNPACK when set, else appDir/unpack.
  QString Unpacker() const;
};

}  // namespace orvena
