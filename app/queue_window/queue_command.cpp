/*
 * Connects the list menu's download and export commands to Qt dialogs and to the program's
 * settings. A folder chooser proposes the remembered folder. The chooser is the folder dialog
 * unless one is passed in. The choice is stored back in the settings, and the rows become download
 * items for the single queue window that QueueCommand tracks through a QPointer. That pointer
 * turns null once the window deletes itself on close. Export asks for a file and a format, renders
 * the rows with ExportText, writes them in one piece, and reports left-out rows or a failed write
 * through ShowMessage.
 */
#include "app/queue_window/queue_command.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QStringList>

#include "app/shell/bring_to_front.h"
#include "app/shell/program_settings.h"
#include "exports/queue_items.h"
#include "platform/system.h"
#include "platform/ui_services.h"
#include "text/code_page.h"

namespace {

// Paths are kept as std::string in the local 8-bit encoding; these two convert them to and from
// QString for the dialogs and the settings.
QString FromLocal(const std::string& path) { return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())); }
std::string ToLocal(const QString& path) { return path.toLocal8Bit().toStdString(); }

std::string DialogFolder(QWidget* owner, const std::string& proposed) {
  return ToLocal(QFileDialog::getExistingDirectory(owner, QStringLiteral("下载到"), FromLocal(proposed)));
}

struct FormatChoice {
  const char* filter;
  ExportFormat format;
};

// The order of this table is the order of the dialog's filters. DialogExport maps the chosen
// filter back to a format by that position, so the two must stay in step.
constexpr FormatChoice kFormats[] = {
    {"地址列表 (*.txt)", ExportFormat::kUrls},
    {"aria2 输入文件 (*.aria2 *.txt)", ExportFormat::kAria2},
    {"M3U 播放列表 (*.m3u8 *.m3u)", ExportFormat::kM3u},
    {"ffmpeg 合并列表 (*.ffconcat *.txt)", ExportFormat::kFfmpegConcat},
    {"curl 脚本 (*.sh)", ExportFormat::kCurlScript},
    {"ffmpeg 命令脚本 (*.sh)", ExportFormat::kFfmpegScript},
};

std::optional<ExportChoice> DialogExport(QWidget* owner) {
  QStringList filters;
  for (const FormatChoice& choice : kFormats) filters << QString::fromUtf8(choice.filter);
  QString selected = filters.first();
  const QString path = QFileDialog::getSaveFileName(owner, QStringLiteral("导出列表"), QString(),
                                                    filters.join(QStringLiteral(";;")), &selected);
  if (path.isEmpty()) return std::nullopt;
  ExportChoice choice;
  choice.path = ToLocal(path);
  // indexOf gives -1 when the returned filter text matches none in the list; max turns that into
  // 0, so the first format, the address list, is used.
  choice.format = kFormats[std::max<qsizetype>(0, filters.indexOf(selected))].format;
  return choice;
}

}  // namespace

std::string DefaultDownloadFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  return ToLocal(folder);
}

std::string RememberedDownloadFolder() {
  const QString kept = ProgramSettings().value(QString::fromLatin1(kDownloadFolderSetting)).toString();
  return kept.isEmpty() ? DefaultDownloadFolder() : ToLocal(kept);
}

void RememberDownloadFolder(const std::string& folder) {
  ProgramSettings().setValue(QString::fromLatin1(kDownloadFolderSetting), FromLocal(folder));
}

QueueCommand::QueueCommand(FolderChooser chooser, QueueOptions options)
    : chooser_(chooser ? std::move(chooser) : FolderChooser(DialogFolder)), options_(options) {}

// QPointer reads null once the window has deleted itself on close, and delete on null does
// nothing, so a window closed earlier is not deleted twice.
QueueCommand::~QueueCommand() { delete window_.data(); }

void QueueCommand::SetOptions(const QueueOptions& options) {
  options_ = options;
  if (window_ != nullptr) window_->SetOptions(options);
}

QueueWindow* QueueCommand::Open(QWidget* owner, const std::vector<AddressRow>& rows) {
  if (rows.empty()) return nullptr;
  std::string folder = chooser_(owner, RememberedDownloadFolder());
  if (folder.empty()) return nullptr;
  RememberDownloadFolder(folder);
  // The setting keeps the folder as chosen; only the copy used to build the items' targets is
  // given a trailing '/'.
  if (folder.back() != '/') folder += '/';
  if (window_ != nullptr) {
    window_->Add(DownloadItemsFor(rows, folder));
    BringToFront(window_.data());
    return window_.data();
  }
  auto* window = new QueueWindow(DownloadItemsFor(rows, folder), options_);
  window->SetNotifier(notifier_);
  // The new window takes its title from the first row only.
  window->SetVideoTitle(rows.front().title);
  // Deleting on close is what clears window_, so the next Open builds a fresh window instead of
  // adding to a dead one.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window_ = window;
  window->show();
  return window;
}

bool ExportRowsToFile(QWidget* owner, const std::vector<AddressRow>& rows, const ExportChooser& chooser) {
  const std::optional<ExportChoice> choice = chooser ? chooser(owner) : DialogExport(owner);
  if (!choice) return false;
  const std::vector<ExportRow> exported = ExportRows(rows);
  const std::string text = ExportText(exported, choice->format);
  const std::string_view parts[] = {text};
  if (WriteWholeFileParts(choice->path, parts)) {
    // LeftOut lists the rows the chosen format could not hold. Its count is reported only when it
    // is above zero, and only after the write succeeded.
    const std::size_t left = LeftOut(exported, choice->format).size();
    // "aria2 不能下载 HLS 和 DASH 流，列表里略去了 N 行" in GBK.
    if (left > 0) {
      ShowMessage(Utf8ToAnsi("aria2 不能下载 HLS 和 DASH 流，列表里略去了 " + std::to_string(left) + " 行"));
    }
    return true;
  }
  // "无法写入文件：" in GBK, then the path.
  ShowMessage(Utf8ToGbk("无法写入文件：" + choice->path));
  return false;
}
