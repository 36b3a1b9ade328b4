/*
 * Loads Qt's Chinese translation file for the zh_CN locale from Qt's translations path and
 * installs it for the whole application.
 */
#include "app/shell/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator* InstallQtChineseTranslations(QCoreApplication& application) {
  // Parented to the application, which deletes it; when loading fails it is deleted at once and
  // nothing is installed.
  auto* translator = new QTranslator(&application);
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return nullptr;
  }
  QCoreApplication::installTranslator(translator);
  return translator;
}
