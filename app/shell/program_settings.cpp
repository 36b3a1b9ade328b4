#include "app/shell/program_settings.h"

QSettings ProgramSettings() { return QSettings(QStringLiteral("polvane"), QStringLiteral("polvane")); }
