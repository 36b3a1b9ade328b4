// MergeWindow: files dropped on it are listed, and "合并" joins them end to
// end into one file in the program's directory, byte for byte or, when
// chosen, by container into one playable video.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "join/join_task.h"
#include "merge/merge_destination.h"
#include "merge/merge_disk.h"
#include "merge/merge_list.h"
#include "merge/merge_task.h"

class QComboBox;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

// The local file paths a drop carries, in the order it lists them, in the
// system's encoding; none when it carries no local file.
std::vector<Path> DroppedPaths(const QMimeData& data);

class MergeWindow : public QWidget {
  Q_OBJECT

 public:
  // The merged file goes into `outputDirectory`; files are read and written
  // through `disk`, which is not owned and must outlive the window. The
  // window has no owner.
  explicit MergeWindow(Path outputDirectory = RunDirectory(), MergeDisk& disk = SystemDisk())
      : MergeWindow(MergeDestination{std::move(outputDirectory), false}, disk) {}
  // The same with the folder and the success message `destination` chooses.
  explicit MergeWindow(MergeDestination destination, MergeDisk& disk = SystemDisk());
  // Cancels a merge still running and waits for it to stop.
  ~MergeWindow() override;

  // Appends one row per dropped path, in the order given. Shortcuts (names
  // ending in ".lnk") are left out, and a message owned by the program's
  // front window says so, once per drop.
  void AddDroppedFiles(const std::vector<Path>& dropped);

  // How "合并" joins the listed files: byte for byte (the default), or by
  // container into one playable file.
  enum class MergeKind { kBytes = 0, kByContainer = 1 };

  // Starts joining the listed files, in list order: byte for byte into
  // MergedFilePath in the output directory, or, when the choice says so, by
  // container into JoinedFilePath there. While that runs, the bar shows how far it is and
  // the button cancels it; the window stays responsive. At the end a message
  // says it worked or which file failed and why; a cancelled merge leaves no
  // file and says nothing. Does nothing while a merge runs.
  void MergeFiles();
  // Stops a running merge; the output is left as it was before.
  void CancelMerge();
  // True from MergeFiles until the merge's end has been told.
  bool Merging() const { return task_ != nullptr || joinTask_ != nullptr; }
  // The merge under way; null when none runs. For watching it only.
  const MergeTask* runningMerge() const { return task_.get(); }

  // The kind of merge "合并" starts, as chosen in the window.
  MergeKind Kind() const;
  void SetKind(MergeKind kind);

  // Runs on the joining thread after each packet of a join by container;
  // for tests that act while a join is under way. Set before MergeFiles.
  void SetJoinPacketHook(std::function<void(std::int64_t)> hook) { joinPacketHook_ = std::move(hook); }

  // Puts the rows in the order of the last number in their file names
  // (PartNumberOrder: names without a number last) and numbers them anew.
  // The user may still move rows by dragging them.
  void SortByPartNumber();

  // The path listed in the row (0-based) in the system's encoding; empty
  // outside the rows.
  Path RowPath(int row) const;
  // The number of rows listed.
  int RowCount() const;

  // The controls: `超级列表框1`, `标签2`, `按钮1`, and the progress bar that
  // stands in the hint's place while a merge runs.
  QTreeWidget* fileList() const { return fileList_; }
  QLabel* hint() const { return hint_; }
  QPushButton* mergeButton() const { return mergeButton_; }
  QProgressBar* progressBar() const { return progressBar_; }
  // The choice between the byte join and the join by container, and the
  // button that sorts the rows by their numbers; both hidden while a merge runs.
  QComboBox* kindChoice() const { return kindChoice_; }
  QPushButton* sortButton() const { return sortButton_; }

 signals:
  // A merge has ended and its message, if any, has been shown.
  void mergeEnded(MergeStatus status);
  // A join by container has ended and its message, if any, has been shown.
  void joinEnded(JoinStatus status);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void PollMerge();
  void PollJoin();
  void ShowMerging(bool merging);
  void RenumberRows();
  std::vector<Path> ListedPaths() const;

  const MergeDestination destination_;  // where merged files go, and how success is told
  Path mergedFile_;               // the file the running merge writes
  MergeDisk& disk_;
  MergeList list_;
  std::unique_ptr<MergeTask> task_;
  std::unique_ptr<JoinTask> joinTask_;
  std::function<void(std::int64_t)> joinPacketHook_;

  QTreeWidget* fileList_;
  QLabel* hint_;
  QPushButton* mergeButton_;
  QProgressBar* progressBar_;
  QComboBox* kindChoice_;
  QPushButton* sortButton_;
  QTimer* pollTimer_;
};
