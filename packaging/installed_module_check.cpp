// Loads the download module exactly as the program does, from wherever this
// executable lies: copied into an installed P/bin, it must find the module in
// P/lib/polvane and start a browser session from it. Prints what it loaded;
// exit code 0 when the session started, 1 otherwise.
#include <QApplication>
#include <QFile>
#include <cstdio>

#include "app/download/download_module.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QString path = DownloadModulePath();
  const QByteArray shown = QFile::encodeName(path);
  const QString expected = QStringLiteral("/lib/polvane/") + QString::fromLatin1(kDownloadModuleFile);
  if (!path.endsWith(expected)) {
    std::fprintf(stderr, "installed_module_check: the module was looked up at %s\n", shown.constData());
    return 1;
  }
  std::string error;
  std::unique_ptr<DownloadSession> session = LoadDownloadSession(DownloadHost(), path, &error);
  if (session == nullptr) {
    std::fprintf(stderr, "installed_module_check: %s: %s\n", shown.constData(), error.c_str());
    return 1;
  }
  session.reset();
  std::printf("installed_module_check: a browser session started from %s\n", shown.constData());
  return 0;
}
