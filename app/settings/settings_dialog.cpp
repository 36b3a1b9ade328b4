/*
 * Builds the settings dialog from a ProgramChoices, reads its fields back into a new
 * ProgramChoices, and checks them before it lets the dialog close. The constructor fills every
 * field from the given choices and ties the proxy box to ShowProxyFields, which enables the four
 * address fields only for an address mode. Choices() reads the fields without checking them.
 * accept() passes that result to CheckProgramChoices and either closes the dialog or shows the
 * problem and focuses its field. EditProgramSettings runs the dialog over the kept choices and, on
 * confirmation, writes the new ones and hands them to the caller.
 */
#include "app/settings/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/shell/login_source_choices.h"
#include "app/shell/program_settings.h"
#include "app/shell/quality_choices.h"

namespace {

// The proxy box's choices: a mode and, for an address, its scheme.
struct ProxyChoice {
  // Caption shown in the proxy box, read as UTF-8.
  const char* label;
  ProxyMode mode;
  // Empty for the two modes that take no address; Choices() copies it into the setting only for
  // kAddress.
  const char* scheme;
};
// Choices() and ShowProxyFields index this array by the proxy box's current row, and the
// constructor adds the rows in this order, so the array and the box must stay aligned.
constexpr ProxyChoice kProxyChoices[] = {
    {"不使用代理", ProxyMode::kNone, ""},
    {"系统代理（环境变量 http_proxy 等）", ProxyMode::kSystem, ""},
    {"HTTP 代理", ProxyMode::kAddress, "http"},
    {"HTTPS 代理", ProxyMode::kAddress, "https"},
    {"SOCKS5 代理", ProxyMode::kAddress, "socks5"},
};

// Reads a std::string in the local 8-bit encoding; Choices() writes the folder back with
// toLocal8Bit, so a path keeps its bytes from one to the other.
QString FromLocal(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// The folder test given to CheckProgramChoices; true only for a path that names an existing
// directory.
bool FolderExists(const std::string& path) { return QFileInfo(FromLocal(path)).isDir(); }

// Returns the row of the first entry whose mode matches and, for an address, whose scheme matches.
// For example, an address with "socks5h" is skipped by rows 0 and 1 on mode and by rows 2 and 3 on
// scheme, and matches row 4.
int ProxyIndexOf(const ProxySetting& proxy) {
  for (int i = 0; i < static_cast<int>(std::size(kProxyChoices)); ++i) {
    const ProxyChoice& choice = kProxyChoices[i];
    if (choice.mode != proxy.mode) continue;
    // socks5h is kept as it came (from polvane-links' form); the box shows SOCKS5.
    if (proxy.mode != ProxyMode::kAddress || proxy.scheme == choice.scheme ||
        (proxy.scheme == "socks5h" && std::string_view(choice.scheme) == "socks5")) {
      return i;
    }
  }
  // A setting that no entry matches, such as an address with a scheme none of the entries name,
  // shows the system proxy row.
  return 1;
}

}  // namespace

SettingsDialog::SettingsDialog(const ProgramChoices& choices, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("设置"));
  setWindowTitle(QStringLiteral("设置"));

  folderBox_ = new QLineEdit(FromLocal(choices.downloadFolder), this);
  folderBox_->setPlaceholderText(QStringLiteral("用户的“下载”文件夹"));
  folderButton_ = new QPushButton(QStringLiteral("浏览…"), this);
  // The picker opens on the folder typed so far; cancelling returns an empty string and leaves the
  // box as it was.
  connect(folderButton_, &QPushButton::clicked, this, [this] {
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("下载到"), folderBox_->text());
    if (!chosen.isEmpty()) folderBox_->setText(chosen);
  });
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folderBox_, 1);
  folderRow->addWidget(folderButton_);

  connectionsBox_ = new QSpinBox(this);
  // QSpinBox clamps setValue to this range, so a kept value outside it shows as the nearest end.
  connectionsBox_->setRange(kFewestConnections, kMostConnections);
  connectionsBox_->setValue(choices.connections);
  connectionsBox_->setToolTip(QStringLiteral("同时向一个服务器打开的连接数（1 到 16）"));

  speedLimitBox_ = new QSpinBox(this);
  speedLimitBox_->setRange(0, static_cast<int>(kLargestSpeedLimitKiB));
  speedLimitBox_->setValue(static_cast<int>(choices.speedLimitKiB));
  speedLimitBox_->setSuffix(QStringLiteral(" KiB/s"));
  // The special text replaces the value at the minimum, 0, so no limit reads as words instead of
  // "0 KiB/s".
  speedLimitBox_->setSpecialValueText(QStringLiteral("不限速"));
  speedLimitBox_->setToolTip(QStringLiteral("整个下载队列所有连接合计的速度上限；0 为不限速"));

  proxyModeBox_ = new QComboBox(this);
  for (const ProxyChoice& choice : kProxyChoices) proxyModeBox_->addItem(QString::fromUtf8(choice.label));
  proxyModeBox_->setCurrentIndex(ProxyIndexOf(choices.proxy));
  // The address fields start empty for any other mode, even when a host or login is stored.
  const bool address = choices.proxy.mode == ProxyMode::kAddress;
  proxyHostBox_ = new QLineEdit(address ? QString::fromStdString(choices.proxy.host) : QString(), this);
  proxyHostBox_->setPlaceholderText(QStringLiteral("主机名或 IP 地址"));
  proxyPortBox_ = new QLineEdit(address ? QString::number(choices.proxy.port) : QString(), this);
  proxyPortBox_->setPlaceholderText(QStringLiteral("端口"));
  proxyPortBox_->setMaximumWidth(72);
  auto* hostRow = new QHBoxLayout;
  hostRow->addWidget(proxyHostBox_, 1);
  hostRow->addWidget(new QLabel(QStringLiteral("端口"), this));
  hostRow->addWidget(proxyPortBox_);
  proxyUserBox_ = new QLineEdit(address ? QString::fromStdString(choices.proxy.user) : QString(), this);
  proxyUserBox_->setPlaceholderText(QStringLiteral("可不填"));
  proxyPasswordBox_ = new QLineEdit(address ? QString::fromStdString(choices.proxy.password) : QString(), this);
  proxyPasswordBox_->setEchoMode(QLineEdit::Password);
  proxyPasswordBox_->setPlaceholderText(QStringLiteral("可不填"));
  // The initial setCurrentIndex ran before this connection, so no signal set the fields' state;
  // the constructor's last step calls ShowProxyFields for that.
  connect(proxyModeBox_, &QComboBox::currentIndexChanged, this, [this] { ShowProxyFields(); });

  qualityBox_ = new QComboBox(this);
  for (const QualityChoice& choice : kQualityChoices) {
    // Each row carries the quality's word as data, so the kept quality is found by value rather
    // than by position.
    qualityBox_->addItem(QString::fromUtf8(choice.label), QString::fromUtf8(QualityWord(choice.quality)));
  }
  // With no matching row, findData gives -1 and nothing is selected; Choices() then takes kBest
  // whenever QualityFromWord gives no value.
  qualityBox_->setCurrentIndex(qualityBox_->findData(QString::fromUtf8(QualityWord(choices.quality))));

  loginSourceBox_ = new QComboBox(this);
  for (const LoginSourceChoice& choice : kLoginSourceChoices) {
    loginSourceBox_->addItem(QString::fromUtf8(choice.label), QString::fromLatin1(choice.source));
  }
  // A kept name that no row carries falls back to the first row instead of leaving none selected.
  loginSourceBox_->setCurrentIndex(std::max(0, loginSourceBox_->findData(QString::fromStdString(choices.loginSource))));

  watchClipboardBox_ = new QCheckBox(QStringLiteral("监视剪贴板"), this);
  watchClipboardBox_->setToolTip(QStringLiteral("复制一个网页地址时，自动填入并分析"));
  watchClipboardBox_->setChecked(choices.watchClipboard);

  problemLabel_ = new QLabel(this);
  problemLabel_->setObjectName(QStringLiteral("设置问题"));
  problemLabel_->setStyleSheet(QStringLiteral("color: #b00000;"));
  problemLabel_->setWordWrap(true);
  problemLabel_->hide();

  // A message about a field goes once the user types again.
  for (QLineEdit* box : {folderBox_, proxyHostBox_, proxyPortBox_, proxyUserBox_, proxyPasswordBox_}) {
    // textEdited fires only on the user's typing, not on setText, so a folder picked with the
    // button leaves the message shown; the spin boxes and combo boxes never hide it.
    connect(box, &QLineEdit::textEdited, problemLabel_, &QWidget::hide);
  }

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("下载文件夹"), folderRow);
  form->addRow(QStringLiteral("每个服务器的连接数"), connectionsBox_);
  form->addRow(QStringLiteral("限速"), speedLimitBox_);
  form->addRow(QStringLiteral("代理"), proxyModeBox_);
  form->addRow(QStringLiteral("代理服务器"), hostRow);
  form->addRow(QStringLiteral("代理用户名"), proxyUserBox_);
  form->addRow(QStringLiteral("代理密码"), proxyPasswordBox_);
  form->addRow(QStringLiteral("默认清晰度"), qualityBox_);
  form->addRow(QStringLiteral("登录信息来自"), loginSourceBox_);
  form->addRow(QString(), watchClipboardBox_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  // Routes OK to the overridden accept, so the check runs before the dialog can close.
  connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(problemLabel_);
  layout->addWidget(buttons);
  setMinimumWidth(460);
  ShowProxyFields();
}

void SettingsDialog::ShowProxyFields() {
  // The clamp turns a row of -1, when nothing is selected, into row 0.
  const int index = std::clamp(proxyModeBox_->currentIndex(), 0, static_cast<int>(std::size(kProxyChoices)) - 1);
  const bool address = kProxyChoices[index].mode == ProxyMode::kAddress;
  // Disabled fields keep their text; Choices() ignores it for modes without an address.
  for (QLineEdit* box : {proxyHostBox_, proxyPortBox_, proxyUserBox_, proxyPasswordBox_}) box->setEnabled(address);
}

ProgramChoices SettingsDialog::Choices() const {
  ProgramChoices choices;
  // Trims the text, turns native separators into '/' and stores it in the local 8-bit encoding; an
  // empty box stays empty.
  choices.downloadFolder = QDir::fromNativeSeparators(folderBox_->text().trimmed()).toLocal8Bit().toStdString();
  choices.connections = connectionsBox_->value();
  choices.speedLimitKiB = speedLimitBox_->value();
  const int index = std::clamp(proxyModeBox_->currentIndex(), 0, static_cast<int>(std::size(kProxyChoices)) - 1);
  choices.proxy.mode = kProxyChoices[index].mode;
  // For the other modes the proxy's scheme, host, port and login keep their default values.
  if (choices.proxy.mode == ProxyMode::kAddress) {
    choices.proxy.scheme = kProxyChoices[index].scheme;
    choices.proxy.host = proxyHostBox_->text().trimmed().toStdString();
    bool number = false;
    // A text that is not a number, such as "80a", becomes port 0; "70000" parses and is left to
    // the range check.
    const int port = proxyPortBox_->text().trimmed().toInt(&number);
    choices.proxy.port = number ? port : 0;
    // Unlike the host and port, the user and password are kept untrimmed.
    choices.proxy.user = proxyUserBox_->text().toStdString();
    choices.proxy.password = proxyPasswordBox_->text().toStdString();
  }
  choices.quality = QualityFromWord(qualityBox_->currentData().toString().toStdString()).value_or(StreamQuality::kBest);
  choices.loginSource = loginSourceBox_->currentData().toString().toStdString();
  choices.watchClipboard = watchClipboardBox_->isChecked();
  return choices;
}

void SettingsDialog::accept() {
  // Choices() is unchecked, so every rule is applied here, with FolderExists as the folder test.
  const ChoicesProblem problem = CheckProgramChoices(Choices(), FolderExists);
  if (problem == ChoicesProblem::kNone) {
    problemLabel_->hide();
    QDialog::accept();
    return;
  }
  problemLabel_->setText(QString::fromUtf8(ChoicesProblemText(problem)));
  problemLabel_->show();
  QWidget* field = nullptr;
  // Focuses the field the problem names; any other problem puts the focus on the proxy box.
  switch (problem) {
    case ChoicesProblem::kFolder: field = folderBox_; break;
    case ChoicesProblem::kConnections: field = connectionsBox_; break;
    case ChoicesProblem::kSpeedLimit: field = speedLimitBox_; break;
    case ChoicesProblem::kProxyHost: field = proxyHostBox_; break;
    case ChoicesProblem::kProxyPort: field = proxyPortBox_; break;
    case ChoicesProblem::kProxyLogin: field = proxyUserBox_; break;
    default: field = proxyModeBox_; break;
  }
  field->setFocus();
}

bool EditProgramSettings(QWidget* owner, const std::function<void(const ProgramChoices&)>& applied) {
  // Reads the kept choices afresh on each call.
  SettingsDialog dialog(ReadProgramChoices(ProgramSettings()), owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  const ProgramChoices choices = dialog.Choices();
  {
    QSettings settings = ProgramSettings();
    WriteProgramChoices(settings, choices);
  }
  if (!choices.proxy.password.empty()) KeepSettingsPrivate();
  // An empty `applied` is skipped.
  if (applied) applied(choices);
  return true;
}
