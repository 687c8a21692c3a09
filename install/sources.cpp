/*
 * Turns names into the paths the installer uses, preferring its own directory. Neither fallback
 * path is checked for existence.
 */
#include "install/sources.h"

#include <QDir>
#include <QFileInfo>

namespace orvena {

QString InstallSources::Archive(const QString& name) const {
  const QString beside = QDir(appDir).filePath(name);
  if (QFileInfo::exists(beside)) return beside;
  return QDir::current().absoluteFilePath(name);
}

QString InstallSources::Unpacker() const {
  const QString chosen = qEnvironmentVariable("ORVENA_UNPACK");
  // An empty ORVENA_UNPACK counts as unset.
  if (!chosen.isEmpty()) return chosen;
  return QDir(appDir).filePath(QStringLiteral("unpack"));
}

}  // namespace orvena
