/*
 * Checks that, once installed, Qt's translations turn the standard buttons' texts into Chinese.
 * The test fails outright when the translation files are not present.
 */
#include "app/shell/qt_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>

namespace {

TEST(QtChineseTranslations, StandardDialogsSpeakChinese) {
  QTranslator* translator = InstallQtChineseTranslations(*qApp);
  ASSERT_NE(translator, nullptr) << "Qt's translations are not installed";
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
  EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
  // Removed and deleted so that later tests in the same process see Qt's default texts.
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

}  // namespace
