// The commands of the list menu's "全部下载", "下载选中" and "导出列表…":
// a folder is asked for (starting at the one chosen last time, kept across
// starts) and the rows join the program's one queue window, or a file and
// format are asked for and the rows written there.
#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/address_rows.h"
#include "app/queue_window/queue_window.h"
#include "exports/exports.h"

class QWidget;

// Asks where downloads go, starting at `proposed`; empty when the user
// declines. Paths are in the system's encoding.
using FolderChooser = std::function<std::string(QWidget* owner, const std::string& proposed)>;

// The user's Downloads folder (the home folder when there is none).
std::string DefaultDownloadFolder();

// The folder downloads went to last (kept with the program's settings);
// DefaultDownloadFolder when none was chosen yet.
std::string RememberedDownloadFolder();
void RememberDownloadFolder(const std::string& folder);

class QueueCommand {
 public:
  // `chooser` empty: the folder dialog.
  explicit QueueCommand(FolderChooser chooser = {}, QueueOptions options = {});
  // Closes the queue window if it is open; what it fetched so far is kept.
  ~QueueCommand();

  // Asks for a folder, offering RememberedDownloadFolder, remembers the
  // choice and downloads `rows` into it: they join the queue window that is
  // open (brought to the front), else a new one. Nothing happens for no rows
  // or a declined folder. Returns the window, or null; the window deletes
  // itself when closed.
  QueueWindow* Open(QWidget* owner, const std::vector<AddressRow>& rows);

  // The queue windows made from now on tell the desktop through `notifier`
  // when their queue has ended (QueueWindow::SetNotifier); none until set.
  void SetNotifier(QueueWindow::Notifier notifier) { notifier_ = std::move(notifier); }

  // The options of the queue from now on, also of the open queue window's
  // (QueueWindow::SetOptions).
  void SetOptions(const QueueOptions& options);

  // The queue window, while it is open; null otherwise.
  QueueWindow* Window() const { return window_.data(); }

 private:
  FolderChooser chooser_;
  QueueOptions options_;
  QueueWindow::Notifier notifier_;
  QPointer<QueueWindow> window_;
};

// Where and how to export: a path in the system's encoding and a format.
struct ExportChoice {
  std::string path;
  ExportFormat format = ExportFormat::kUrls;
};

// Asks for the export's file and format; empty when the user declines.
using ExportChooser = std::function<std::optional<ExportChoice>(QWidget* owner)>;

// Asks for a file and format and writes `rows` there (ExportText). A file
// that cannot be written is named in a message. True when written.
bool ExportRowsToFile(QWidget* owner, const std::vector<AddressRow>& rows, const ExportChooser& chooser = {});
