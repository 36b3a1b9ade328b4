/*
 * Opens the program's QSettings under one organisation and application name, and narrows the file
 * permissions of the settings file and its folder.
 */
#include "app/shell/program_settings.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

QSettings ProgramSettings() { return QSettings(QStringLiteral("polvane"), QStringLiteral("polvane")); }

bool KeepSettingsPrivate() {
  QSettings settings = ProgramSettings();
  // sync writes the file first, so chmod finds it on disk.
  settings.sync();
  const QByteArray file = QFile::encodeName(settings.fileName());
  const QByteArray folder = QFile::encodeName(QFileInfo(settings.fileName()).absolutePath());
  // The folder is changed first, and because of && the file is left alone when that fails.
  return ::chmod(folder.constData(), 0700) == 0 && ::chmod(file.constData(), 0600) == 0;
}
