/*
 * Runs the update program as a child process with a non-modal progress dialog, reads its standard
 * output line by line into an UpdateReport, and ends with a message box over the owner. Start
 * creates the dialog and the process and connects their signals. ReadOutput updates the report and
 * the dialog as output arrives. Finish is reached from the process's finished signal or from a
 * failure to start; it reads what is left, tears both down and shows the result. A non-null
 * process_ is the one sign that an update is running.
 */
#include "app/extractor_update/extractor_update_command.h"

#include <QProcess>
#include <QProgressDialog>
#include <QWidget>

#include "app/shell/owner_message_box.h"
#include "app/shell/qt_text.h"
#include "text/code_page.h"

namespace {

// The title of the box at the end.
const Text kBoxTitle = Utf8ToGbk("更新解析器");

}  // namespace

ExtractorUpdateCommand::ExtractorUpdateCommand(QString program, QObject* parent)
    : QObject(parent), program_(std::move(program)) {}

ExtractorUpdateCommand::~ExtractorUpdateCommand() {
  // Disconnecting first keeps the kill's finished signal from calling Finish on an object being
  // destroyed; the child then gets up to 2 seconds to exit.
  if (process_ != nullptr) {
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(2000);
    delete process_;
  }
  // dialog_ is a QPointer, so this is null, and the delete does nothing, when the dialog is
  // already gone.
  delete dialog_.data();
}

void ExtractorUpdateCommand::Start(QWidget* owner) {
  if (process_ != nullptr) return;
  // Each run starts from an empty report and buffer, so an earlier run's lines do not reach this
  // run's text.
  report_ = UpdateReport();
  pending_.clear();
  canceled_ = false;
  owner_ = owner;
  // A range of 0 to 0 makes the bar a busy indicator until a download size is known.
  dialog_ = new QProgressDialog(QString::fromStdString(UpdateProgressText(report_)), QStringLiteral("取消"), 0, 0,
                                owner);
  dialog_->setWindowTitle(QStringLiteral("更新解析器"));
  // The window stays usable meanwhile: analyses run on with the copy there is.
  dialog_->setWindowModality(Qt::NonModal);
  dialog_->setMinimumDuration(0);
  // With these off, the dialog neither closes nor resets itself when the value reaches 100, so it
  // stays up until Finish hides it.
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setMinimumWidth(360);

  process_ = new QProcess(this);
  process_->setProgram(program_);
  process_->setArguments({QStringLiteral("--update-extractor")});
  process_->setStandardInputFile(QProcess::nullDevice());
  connect(process_, &QProcess::readyReadStandardOutput, this, [this] { ReadOutput(); });
  // A crash or a kill reaches Finish as -1, which UpdateResultText turns into a failure text.
  connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
    Finish(status == QProcess::NormalExit ? exitCode : -1);
  });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // A process that never starts emits no finished signal, so Finish is called from here instead.
    if (error == QProcess::FailedToStart) Finish(-1);
  });
  connect(dialog_, &QProgressDialog::canceled, this, [this] {
    // The final text is chosen by this flag rather than by the exit code, because a killed process
    // reports -1.
    canceled_ = true;
    if (process_ != nullptr) process_->kill();
  });
  dialog_->show();
  process_->start();
}

void ExtractorUpdateCommand::ReadOutput() {
  if (process_ == nullptr) return;
  pending_ += process_->readAllStandardOutput();
  // Only complete lines are read; a trailing partial line such as "progress: che" stays in
  // pending_ until its newline arrives.
  for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
    ReadUpdateLine(pending_.left(end).toStdString(), report_);
    pending_.remove(0, end + 1);
  }
  if (dialog_ == nullptr) return;
  dialog_->setLabelText(QString::fromStdString(UpdateProgressText(report_)));
  const int percent = UpdatePercent(report_);
  // A percent of -1 (no download stage, or no known size) switches back to the busy indicator.
  if (percent < 0) {
    dialog_->setRange(0, 0);
  } else {
    dialog_->setRange(0, 100);
    dialog_->setValue(percent);
  }
}

void ExtractorUpdateCommand::Finish(int exitCode) {
  if (process_ == nullptr) return;
  // Reads what arrived between the last readyRead and the exit, so a final "result:" line is not
  // lost.
  ReadOutput();
  // The last line of standard error, the failure's reason in the program's words.
  QString errors = QString::fromLocal8Bit(process_->readAllStandardError()).trimmed();
  // section with -1 takes the text after the last newline; with a single line it takes the whole
  // text.
  const QString errorLine = errors.section(QLatin1Char('\n'), -1);
  process_->disconnect(this);
  // deleteLater is used because Finish runs inside a signal from this very process.
  process_->deleteLater();
  process_ = nullptr;
  if (dialog_ != nullptr) {
    dialog_->hide();
    dialog_->deleteLater();
    dialog_ = nullptr;
  }
  // `fine` only picks the box's icon; the text comes from UpdateResultText.
  const bool fine = exitCode == 0 && (report_.result == "updated" || report_.result == "current");
  const QString text = canceled_ ? QStringLiteral("解析器更新已取消。")
                                 : QString::fromStdString(UpdateResultText(report_, exitCode, errorLine.toStdString()));
  OwnerMessageBox(ToGbk(text), fine ? kInformationStyle : kErrorStyle, kBoxTitle,
                  owner_ != nullptr ? std::optional<WindowHandle>(static_cast<WindowHandle>(owner_->winId()))
                                    : std::nullopt);
  emit finished(text);
}
