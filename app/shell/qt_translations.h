// Qt's own texts (the buttons of standard dialogs, the file dialog) in
// Chinese, to match the program's language.
#pragma once

class QCoreApplication;
class QTranslator;

// Installs Qt's Simplified Chinese translations from the system's Qt
// translations folder into `application`, which owns the translator returned.
// Null when they are not installed there (the standard dialogs then speak
// English).
QTranslator* InstallQtChineseTranslations(QCoreApplication& application);
