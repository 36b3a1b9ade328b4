// "设置": the download folder, the connections per server, the speed limit,
// the proxy, the default 清晰度, where logins come from and the clipboard
// watch, in one dialog. It edits ProgramChoices; what it holds is checked
// when the user confirms, and a problem is said in the dialog, which stays
// open.
#pragma once

#include <QDialog>
#include <functional>

#include "app/settings/program_choices.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Shows `choices`.
  explicit SettingsDialog(const ProgramChoices& choices, QWidget* parent = nullptr);

  // What the fields hold now, unchecked.
  ProgramChoices Choices() const;

  // Checks the fields; closes with Accepted when they can be kept, else says
  // what is wrong in problemLabel() and stays open.
  void accept() override;

  QLineEdit* folderBox() const { return folderBox_; }
  QPushButton* folderButton() const { return folderButton_; }
  QSpinBox* connectionsBox() const { return connectionsBox_; }
  QSpinBox* speedLimitBox() const { return speedLimitBox_; }
  QComboBox* proxyModeBox() const { return proxyModeBox_; }
  QLineEdit* proxyHostBox() const { return proxyHostBox_; }
  QLineEdit* proxyPortBox() const { return proxyPortBox_; }
  QLineEdit* proxyUserBox() const { return proxyUserBox_; }
  QLineEdit* proxyPasswordBox() const { return proxyPasswordBox_; }
  QComboBox* qualityBox() const { return qualityBox_; }
  QComboBox* loginSourceBox() const { return loginSourceBox_; }
  QCheckBox* watchClipboardBox() const { return watchClipboardBox_; }
  QLabel* problemLabel() const { return problemLabel_; }

 private:
  void ShowProxyFields();

  QLineEdit* folderBox_;
  QPushButton* folderButton_;
  QSpinBox* connectionsBox_;
  QSpinBox* speedLimitBox_;
  QComboBox* proxyModeBox_;
  QLineEdit* proxyHostBox_;
  QLineEdit* proxyPortBox_;
  QLineEdit* proxyUserBox_;
  QLineEdit* proxyPasswordBox_;
  QComboBox* qualityBox_;
  QComboBox* loginSourceBox_;
  QCheckBox* watchClipboardBox_;
  QLabel* problemLabel_;
};

// Opens the dialog over `owner` with the kept choices and waits; when the
// user confirms, keeps the new choices in the program's settings (private to
// the user when they hold a proxy login) and calls `applied` with them.
// True when confirmed.
bool EditProgramSettings(QWidget* owner, const std::function<void(const ProgramChoices&)>& applied);
