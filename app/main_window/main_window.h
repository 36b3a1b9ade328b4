// MainWindow: the address box (with Enter, drops, the clipboard watch and its
// history), the analyze button, the results list with its popup menu, the
// ripple picture and the busy picture.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/address_rows.h"
#include "login/site_cookies.h"
#include "streams/stream_quality.h"

class AddressSources;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMovie;
class QPushButton;
class QTimer;
class QTreeWidget;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // `queryPrefix` is the service's query address that the encoded page
  // address is appended to.
  explicit MainWindow(std::string queryPrefix = std::string(kServiceQueryPrefix),
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  // Runs one analysis of the address box's text, from the query to the rows,
  // and puts the address first in the box's history. An empty box only shows
  // a message. While it waits, the window's events run;
  // a newer analysis started meanwhile wins and this one's answer is dropped.
  void AnalyzeAddress();
  // Puts the selected row's address on the clipboard (an empty text when no
  // row is selected).
  void CopyAddress();
  // Opens the popup menu 3 pixels right of and below `globalPosition` and runs
  // the chosen item's command after the menu has closed.
  void ShowListMenu(const QPoint& globalPosition);

  // The commands of the menu's second and third items; the program sets them.
  void SetDownloadCommand(std::function<void()> command) { downloadCommand_ = std::move(command); }
  // Runs before each analysis asks the service (the program makes sure its
  // own service is running there).
  void SetBeforeAnalysis(std::function<void()> step) { beforeAnalysis_ = std::move(step); }
  void SetMergeCommand(std::function<void()> command) { mergeCommand_ = std::move(command); }
  // The commands of "全部下载" and "下载选中" (given every row, or the selected
  // one) and of "导出列表…" (every row); the program sets them.
  using RowsCommand = std::function<void(const std::vector<AddressRow>& rows)>;
  void SetQueueCommand(RowsCommand command) { queueCommand_ = std::move(command); }
  void SetExportCommand(RowsCommand command) { exportCommand_ = std::move(command); }
  // The command of "更新解析器"; the program sets it.
  void SetUpdateExtractorCommand(std::function<void()> command) { updateExtractorCommand_ = std::move(command); }
  // The command of "登录网站…", given the address box's GBK text; the
  // program sets it.
  void SetSignInCommand(std::function<void(const Text& address)> command) { signInCommand_ = std::move(command); }
  // The command of "清除登录信息", given the site whose login goes (the
  // address box's site, see SiteOfHost), or an empty one for every site.
  void SetClearLoginCommand(std::function<void(const std::string& site)> command) {
    clearLoginCommand_ = std::move(command);
  }
  // Reads every cookie of the program's browser, for an analysis when the
  // login comes from it; nothing when the browser has none (it was never
  // used) or cannot be read. The program sets it; unset: no cookies.
  using CookieReader = std::function<std::optional<std::vector<BrowserCookie>>()>;
  void SetCookieReader(CookieReader reader) { cookieReader_ = std::move(reader); }

  // Where analyses take the login from ("登录信息来自"): "polvane" (the
  // default), "firefox", "chrome", "chromium", "edge" or "none"; kept for
  // the next start (QSettings, "loginSource"). An unknown value reads as
  // the default.
  std::string LoginSource() const;
  void SetLoginSource(const std::string& source);
  // The command of "设置…", the menu's last item; the program sets it.
  void SetSettingsCommand(std::function<void()> command) { settingsCommand_ = std::move(command); }

  // The rows of the latest analysis, with the headers each link needs.
  const std::vector<AddressRow>& Rows() const { return rows_; }
  // The selected row, with the other rows of its group when its video's
  // picture and sound come apart (VideoRows); empty when none is selected.
  std::vector<AddressRow> SelectedRows() const;

  // The quality "清晰度" asks the service for (its format= word); the choice
  // is kept for the next start (QSettings: polvane/polvane.conf, "quality").
  StreamQuality Quality() const;
  void SetQuality(StreamQuality quality);

  // The GBK text of the selected row's address column; empty when no row is
  // selected.
  Text SelectedAddress() const;
  // The request header lines of the selected row (what its link needs);
  // empty when no row is selected or the link needs none.
  Text SelectedHeaders() const;

  // 0-based index of the selected row; -1 when none.
  int SelectedRow() const;
  // The GBK text of a cell; empty outside the rows and columns.
  Text CellText(int row, int column) const;
  int RowCount() const;

  QLineEdit* addressBox() const { return addressBox_; }
  QPushButton* analyzeButton() const { return analyzeButton_; }
  QComboBox* qualityBox() const { return qualityBox_; }
  QLabel* qualityLabel() const { return qualityLabel_; }
  QTreeWidget* resultsList() const { return resultsList_; }
  QLabel* ripplePicture() const { return ripplePicture_; }
  QLabel* busyPicture() const { return busyPicture_; }
  QLabel* usageNote() const { return usageNote_; }
  QLabel* forumLink() const { return forumLink_; }
  QMenu* listMenu() const { return listMenu_; }
  // The list menu's "清除登录信息" and "登录信息来自".
  QMenu* clearLoginMenu() const { return clearLoginMenu_; }
  QMenu* loginSourceMenu() const { return loginSourceMenu_; }
  QTimer* trimTimer() const { return trimTimer_; }
  // Enter, drops, the clipboard watch and the history of the address box.
  AddressSources* addressSources() const { return addressSources_; }

 signals:
  // Emitted for every mouse move over the ripple picture, in its coordinates.
  void ripplePictureMouseMoved(int x, int y);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowRows(const PageRows& page);
  void AddLoginItems();
  void SetBusy(bool busy);

  std::string queryPrefix_;
  unsigned analysisGeneration_ = 0;
  std::function<void()> downloadCommand_;
  std::function<void()> beforeAnalysis_;
  std::function<void()> mergeCommand_;
  RowsCommand queueCommand_;
  RowsCommand exportCommand_;
  std::function<void()> updateExtractorCommand_;
  std::function<void(const Text& address)> signInCommand_;
  std::function<void(const std::string& site)> clearLoginCommand_;
  CookieReader cookieReader_;
  std::function<void()> settingsCommand_;
  std::vector<AddressRow> rows_;

  QLabel* ripplePicture_;
  QLabel* usageNote_;
  QLabel* forumLink_;
  QLineEdit* addressBox_;
  QLabel* qualityLabel_;
  QComboBox* qualityBox_;
  QPushButton* analyzeButton_;
  QTreeWidget* resultsList_;
  QLabel* busyPicture_;
  QMovie* busyMovie_;
  QTimer* trimTimer_;
  QMenu* listMenu_;
  QMenu* clearLoginMenu_;
  QMenu* loginSourceMenu_;
  AddressSources* addressSources_;
};
