/*
 * Builds the main window's controls at fixed pixel positions and wires the results list's popup
 * menu to commands the program sets later; an item whose command is unset does nothing. An
 * analysis goes from the address box, through the login preparation and the service fetch, into
 * the answer's rows. Those rows are kept in rows_ and shown as list items in the same order, so a
 * list index is also an index into rows_. The settings keep the quality and login-source choices
 * between starts, and the shared program state receives the answer page and its links. Mouse moves
 * over the ripple picture reach the ripple through an event filter and a signal.
 */
#include "app/main_window/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "analysis/answer_page.h"
#include "analysis/link_headers.h"
#include "analysis/service_address.h"
#include "app/main_window/address_sources.h"
#include "app/ripple_client/ripple_start.h"
#include "app/settings/program_choices.h"
#include "app/shell/login_source_choices.h"
#include "app/shell/outer_geometry.h"
#include "app/shell/program_settings.h"
#include "app/shell/program_state.h"
#include "app/shell/quality_choices.h"
#include "app/shell/qt_text.h"
#include "app/shell/working_set.h"
#include "exports/clipboard_texts.h"
#include "login/login_access.h"
#include "platform/ui_services.h"
#include "text/ascii.h"
#include "text/code_page.h"

namespace {

// Converted to GBK once, like the refused-links message, since ShowMessage is given Text.
const Text kEmptyAddressMessage = Utf8ToGbk("请输入地址哦");

// The trim timer fires every 5 ms for as long as the window lives; it is started in the
// constructor and never stopped here.
constexpr int kTrimPeriodMs = 5;

// True when the header lines hold a Cookie.
bool HasCookieHeader(std::string_view headerLines) {
  // The name is lowercased before the compare, so "Cookie", "cookie" and "COOKIE" all count; the
  // field's value is not looked at.
  const std::vector<HeaderField> fields = SplitHeaderLines(headerLines);
  return std::any_of(fields.begin(), fields.end(),
                     [](const HeaderField& field) { return AsciiLowerText(field.name) == "cookie"; });
}

// The results list's address column, "下载地址".
constexpr int kAddressColumn = 2;

// Says which links of the answer were left out, and why (GBK).
Text RefusedLinksMessage(const std::vector<RefusedLink>& refused) {
  // At most five refused links are named; with 7 refused, links 0 to 4 are listed and a closing
  // ellipsis line stands for the other two.
  constexpr std::size_t kNamed = 5;
  // The count goes in before the list, so the message gives the full number even when only five
  // links are named.
  Text message = Utf8ToGbk("服务的回答里有 " + std::to_string(refused.size()) +
                            " 个链接不是 http 或 https 地址，没有列出（Polvane 不打开本机文件或其他协议）：\n");
  for (std::size_t i = 0; i < refused.size() && i < kNamed; ++i) message += "\n" + refused[i].link;
  if (refused.size() > kNamed) message += Utf8ToGbk("\n……");
  return message;
}

}  // namespace

// No layout is used: every control gets a fixed geometry on the window itself. The object names
// set here are what the test prints when a geometry check fails.
MainWindow::MainWindow(std::string queryPrefix, QWidget* parent)
    : QWidget(parent), queryPrefix_(std::move(queryPrefix)) {
  setWindowTitle(QStringLiteral("Polvane,    Merrowin"));
  // Given the default outer rectangle; the test sees the frame at (50, 50), sized 853×240, once
  // the window is shown.
  OuterGeometryKeeper::Keep(this, QRect(50, 50, 853, 240));

  ripplePicture_ = new QLabel(this);
  ripplePicture_->setObjectName(QStringLiteral("图片框1"));
  ripplePicture_->setGeometry(8, 8, 172, 193);
  // Top-left alignment puts the picture's origin at the label's origin, so the mouse positions the
  // event filter reports are picture coordinates.
  ripplePicture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ripplePicture_->setPixmap(QPixmap(QStringLiteral(":/pictures/ripple.bmp")));
  // With mouse tracking the label gets move events even with no button held, and the event filter
  // turns each one into ripplePictureMouseMoved.
  ripplePicture_->setMouseTracking(true);
  ripplePicture_->installEventFilter(this);

  usageNote_ = new QLabel(this);
  usageNote_->setObjectName(QStringLiteral("透明标签1"));
  usageNote_->setGeometry(192, 8, 568, 16);
  usageNote_->setAttribute(Qt::WA_TranslucentBackground);
  usageNote_->setText(QStringLiteral(
      "使用说明：右键即可复制下载地址，当前版本:1.9,总是说下个版本改进什么但是没改,道个歉"));

  forumLink_ = new QLabel(this);
  forumLink_->setObjectName(QStringLiteral("超级链接框1"));
  forumLink_->setGeometry(755, 7, 72, 16);
  forumLink_->setText(QStringLiteral("<a href=\"https://forum.polvane.example/\">交流论坛</a>"));
  forumLink_->setTextFormat(Qt::RichText);
  // Clicking the link opens it through Qt's own link handling, not through any command the program
  // sets.
  forumLink_->setOpenExternalLinks(true);

  addressBox_ = new QLineEdit(this);
  addressBox_->setObjectName(QStringLiteral("编辑框1"));
  addressBox_->setGeometry(192, 28, 408, 24);

  qualityLabel_ = new QLabel(QStringLiteral("清晰度"), this);
  qualityLabel_->setObjectName(QStringLiteral("清晰度标签"));
  qualityLabel_->setGeometry(604, 28, 40, 24);
  qualityBox_ = new QComboBox(this);
  qualityBox_->setObjectName(QStringLiteral("清晰度"));
  qualityBox_->setGeometry(646, 28, 66, 24);
  qualityBox_->setToolTip(QStringLiteral("清晰度"));
  // Each item's data is its quality's word. Quality() reads that word back and the setting stores
  // it, so the label text never enters the settings.
  for (const QualityChoice& choice : kQualityChoices) {
    qualityBox_->addItem(QString::fromUtf8(choice.label), QString::fromUtf8(QualityWord(choice.quality)));
  }
  qualityLabel_->setBuddy(qualityBox_);
  {
    // With no stored word, or one that QualityFromWord does not know, the box stays at its first
    // item, the best quality.
    const QString kept = ProgramSettings().value(QString::fromLatin1(kQualitySetting)).toString();
    const std::optional<StreamQuality> quality = QualityFromWord(kept.toStdString());
    if (quality) SetQuality(*quality);
  }
  // activated fires only on a user's choice, not on setCurrentIndex, so SetQuality at startup does
  // not rewrite the setting; the test emits it by hand.
  connect(qualityBox_, &QComboBox::activated, this, [this] {
    ProgramSettings().setValue(QString::fromLatin1(kQualitySetting), qualityBox_->currentData().toString());
  });

  analyzeButton_ = new QPushButton(QStringLiteral("分析"), this);
  analyzeButton_->setObjectName(QStringLiteral("按钮1"));
  analyzeButton_->setGeometry(717, 28, 112, 24);
  connect(analyzeButton_, &QPushButton::clicked, this, [this] { AnalyzeAddress(); });
  // Enter, drops and the clipboard watch in AddressSources run the same AnalyzeAddress as the
  // button.
  addressSources_ = new AddressSources(this, addressBox_, [this] { AnalyzeAddress(); });

  resultsList_ = new QTreeWidget(this);
  resultsList_->setObjectName(QStringLiteral("超级列表框1"));
  resultsList_->setGeometry(192, 56, 637, 144);
  // What each row holds comes after the three columns of the address.
  resultsList_->setColumnCount(4);
  resultsList_->setHeaderLabels(
      {QStringLiteral("ID"), QStringLiteral("文件名"), QStringLiteral("下载地址"), QStringLiteral("内容")});
  resultsList_->setColumnWidth(0, 30);
  resultsList_->setColumnWidth(1, 100);
  resultsList_->setColumnWidth(2, 500);
  resultsList_->setColumnWidth(3, 200);
  resultsList_->setRootIsDecorated(false);
  resultsList_->setItemsExpandable(false);
  // Single-row selection makes SelectedRow's first selected item the whole selection, and with no
  // edit triggers the cells keep the text ShowRows wrote.
  resultsList_->setSelectionMode(QAbstractItemView::SingleSelection);
  resultsList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  resultsList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Sorting stays off because a list index is used directly as an index into rows_; sorted rows
  // would hand the menu commands the wrong row.
  resultsList_->setSortingEnabled(false);
  resultsList_->setUniformRowHeights(true);
  resultsList_->header()->setSectionsMovable(false);
  resultsList_->header()->setStretchLastSection(false);
  resultsList_->setContextMenuPolicy(Qt::CustomContextMenu);
  // An item view reports this position in its viewport's coordinates, so it is mapped from the
  // viewport to the screen.
  connect(resultsList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    ShowListMenu(resultsList_->viewport()->mapToGlobal(at));
  });

  busyPicture_ = new QLabel(this);
  busyPicture_->setObjectName(QStringLiteral("图片框2"));
  busyPicture_->setGeometry(355, 95, 280, 16);
  // The busy label owns the movie, which runs only while SetBusy(true) shows it.
  busyMovie_ = new QMovie(QStringLiteral(":/pictures/busy.gif"), QByteArray(), busyPicture_);
  busyPicture_->setMovie(busyMovie_);
  busyPicture_->hide();

  // Items are added in a fixed order, 0 to 14, and the tests address them by index, so adding an
  // item shifts every later index.
  listMenu_ = new QMenu(QStringLiteral("右键菜单"), this);
  connect(listMenu_->addAction(QStringLiteral("复制下载地址")), &QAction::triggered, this,
          [this] { CopyAddress(); });
  connect(listMenu_->addAction(QStringLiteral("下载视频")), &QAction::triggered, this, [this] {
    // The browser can only save a stream's playlist: a stream, or a video's
    // picture and sound, goes to the download queue as one video. So does a
    // row with cookies of its own, which the queue alone keeps to the row's
    // host through redirects.
    const std::vector<AddressRow> video = SelectedRows();
    // If any row of the selected video has a stream kind, a group or a Cookie header, the whole
    // set goes to the queue. Otherwise the download command is called with no arguments.
    const bool toQueue = std::any_of(video.begin(), video.end(), [](const AddressRow& row) {
      return row.stream.kind.has_value() || !row.stream.group.empty() || HasCookieHeader(row.headers);
    });
    // When the queue is chosen but its command is unset, nothing happens; the download command is
    // not tried instead.
    if (toQueue) {
      if (queueCommand_) queueCommand_(video);
    } else if (downloadCommand_) {
      downloadCommand_();
    }
  });
  connect(listMenu_->addAction(QStringLiteral("合并视频")), &QAction::triggered, this, [this] {
    if (mergeCommand_) mergeCommand_();
  });
  connect(listMenu_->addAction(QStringLiteral("全部下载")), &QAction::triggered, this, [this] {
    // Hands over every row of the latest analysis, whether or not one is selected.
    if (queueCommand_) queueCommand_(rows_);
  });
  connect(listMenu_->addAction(QStringLiteral("下载选中")), &QAction::triggered, this, [this] {
    // With nothing selected, the queue command still runs, with an empty vector.
    if (queueCommand_) queueCommand_(SelectedRows());
  });
  connect(listMenu_->addAction(QStringLiteral("复制全部地址")), &QAction::triggered, this,
          [this] { SetClipboardText(AllAddresses(rows_)); });
  connect(listMenu_->addAction(QStringLiteral("导出列表…")), &QAction::triggered, this, [this] {
    if (exportCommand_) exportCommand_(rows_);
  });
  connect(listMenu_->addAction(QStringLiteral("复制为 curl 命令")), &QAction::triggered, this, [this] {
    const int row = SelectedRow();
    // The index is checked against rows_, so with no selection, or a row past its end, an empty
    // text goes to the clipboard.
    SetClipboardText(row < 0 || row >= static_cast<int>(rows_.size())
                         ? Text()
                         : CurlCommandText(rows_[static_cast<std::size_t>(row)]));
  });
  connect(listMenu_->addAction(QStringLiteral("复制为 ffmpeg 命令")), &QAction::triggered, this, [this] {
    const int row = SelectedRow();
    // With no selection an empty text goes to the clipboard; otherwise FfmpegCommandText gets
    // every row along with the selected row's index.
    SetClipboardText(row < 0 ? Text() : FfmpegCommandText(rows_, static_cast<std::size_t>(row)));
  });
  connect(listMenu_->addAction(QStringLiteral("更新解析器")), &QAction::triggered, this, [this] {
    if (updateExtractorCommand_) updateExtractorCommand_();
  });
  // The clipboard-watch item belongs to AddressSources; it sits at index 10, between the extractor
  // update and the login items.
  listMenu_->addAction(addressSources_->watchAction());
  // Adds the sign-in item and the two login submenus as indexes 11 to 13, before the settings
  // item.
  AddLoginItems();
  connect(listMenu_->addAction(QStringLiteral("设置…")), &QAction::triggered, this, [this] {
    if (settingsCommand_) settingsCommand_();
  });

  trimTimer_ = new QTimer(this);
  trimTimer_->setObjectName(QStringLiteral("时钟1"));
  // TrimWorkingSet runs on the GUI thread at every tick.
  connect(trimTimer_, &QTimer::timeout, this, [] { TrimWorkingSet(); });
  trimTimer_->start(kTrimPeriodMs);

  // The creation handler's ripple set-up, and a stone under every mouse move.
  StartRipple(State(), ripplePicture_);
  // The signal is emitted from eventFilter, so each move drops a stone at once, in picture
  // coordinates.
  connect(this, &MainWindow::ripplePictureMouseMoved, this,
          [](int x, int y) { DropMouseStone(State(), x, y); });
}

// The widgets, movie, menus and timer were created with a parent, so Qt deletes them with the
// window.
MainWindow::~MainWindow() = default;

void MainWindow::AddLoginItems() {
  connect(listMenu_->addAction(QStringLiteral("登录网站…")), &QAction::triggered, this, [this] {
    // The box's text is trimmed before the GBK conversion, so spaces around a pasted address never
    // reach the sign-in command.
    if (signInCommand_) signInCommand_(ToGbk(addressBox_->text().trimmed()));
  });

  clearLoginMenu_ = listMenu_->addMenu(QStringLiteral("清除登录信息"));
  QAction* thisSite = clearLoginMenu_->addAction(QStringLiteral("此网站"));
  QAction* allSites = clearLoginMenu_->addAction(QStringLiteral("所有网站"));
  // The first item names the site of the address in the box when the menu opens.
  connect(clearLoginMenu_, &QMenu::aboutToShow, this, [this, thisSite] {
    const std::string site = SiteOfAddress(addressBox_->text().trimmed().toStdString());
    thisSite->setEnabled(!site.empty());
    thisSite->setText(site.empty() ? QStringLiteral("此网站")
                                   : QStringLiteral("此网站（%1）").arg(QString::fromStdString(site)));
  });
  connect(thisSite, &QAction::triggered, this, [this] {
    // The site is worked out again on trigger, from the box as it is at that moment, not from the
    // text shown when the menu opened.
    const std::string site = SiteOfAddress(addressBox_->text().trimmed().toStdString());
    if (!site.empty() && clearLoginCommand_) clearLoginCommand_(site);
  });
  connect(allSites, &QAction::triggered, this, [this] {
    // An empty site stands for every site.
    if (clearLoginCommand_) clearLoginCommand_(std::string());
  });

  loginSourceMenu_ = listMenu_->addMenu(QStringLiteral("登录信息来自"));
  // The exclusive action group keeps at most one source checked when the user clicks one.
  auto* sources = new QActionGroup(loginSourceMenu_);
  for (const LoginSourceChoice& choice : kLoginSourceChoices) {
    QAction* item = loginSourceMenu_->addAction(QString::fromUtf8(choice.label));
    item->setCheckable(true);
    item->setData(QString::fromLatin1(choice.source));
    sources->addAction(item);
    connect(item, &QAction::triggered, this,
            [this, source = std::string(choice.source)] { SetLoginSource(source); });
  }
  // Marks the kept choice at construction. SetLoginSource writes the setting only when the value
  // differs, so nothing is stored here.
  SetLoginSource(LoginSource());
  // "设置…" chooses it too: the marks follow the kept choice.
  connect(loginSourceMenu_, &QMenu::aboutToShow, this, [this] { SetLoginSource(LoginSource()); });
}

// ReadProgramChoices turns an unknown stored value into the default, as the test's unknown setting
// shows.
std::string MainWindow::LoginSource() const { return ReadProgramChoices(ProgramSettings()).loginSource; }

void MainWindow::SetLoginSource(const std::string& source) {
  // An unknown source changes neither the marks nor the setting.
  if (!IsKnownLoginSource(source)) return;
  for (QAction* item : loginSourceMenu_->actions()) {
    // Each item's data is its source word, so only the item that matches is checked.
    item->setChecked(item->data().toString().toStdString() == source);
  }
  // Comparing with the stored choice first keeps each opening of the menu from rewriting the
  // setting.
  if (source != LoginSource()) {
    ProgramSettings().setValue(QString::fromLatin1(kLoginSourceSetting), QString::fromStdString(source));
  }
}

void MainWindow::AnalyzeAddress() {
  const Text typed = ToGbk(addressBox_->text());
  // The check is made on the untrimmed text after GBK conversion. When it fails, no generation is
  // taken and nothing is cleared.
  if (typed.empty()) {
    ShowMessage(kEmptyAddressMessage);
    return;
  }
  // The address is remembered before the fetch, so the box's history gets it even if this analysis
  // is later dropped.
  addressSources_->Remember(addressBox_->text().trimmed());
  // The generation is taken before any waiting, so a later AnalyzeAddress run from the event loop
  // during the fetch makes this one stale. For example, the first call takes 1 and a nested call
  // takes 2; when the first returns, 1 != 2 and it stops.
  const unsigned generation = ++analysisGeneration_;
  SetBusy(true);
  // The list and rows_ are cleared together so their indexes stay in step.
  resultsList_->clear();
  rows_.clear();
  if (beforeAnalysis_) beforeAnalysis_();
  // The login's cookie file lives as long as this analysis asks.
  const std::string source = LoginSource();
  std::optional<std::vector<BrowserCookie>> cookies;
  // Cookies are read only for the program's own browser source, and only when a reader is set;
  // every other source passes a null cookie list to PrepareLogin.
  if (source == kOwnBrowserSource && cookieReader_) cookies = cookieReader_();
  const PreparedLogin login = PrepareLogin(source, addressBox_->text().trimmed().toStdString(),
                                           cookies ? &*cookies : nullptr, std::time(nullptr), CookieFileFolder());
  // A login problem is only reported; the analysis goes on with whatever access PrepareLogin
  // returned.
  if (!login.problem.empty()) {
    std::fprintf(stderr, "polvane: the login does not go with the analysis: %s\n", login.problem.c_str());
  }
  std::string failure;
  AnalysisAccess access = login.access;
  // The proxy is read from the settings on each analysis, so a changed setting applies from the
  // next analysis on.
  access.proxy = AnalysisProxyOf(ReadProgramChoices(ProgramSettings()));
  // The quality is read as the request is built. In the test, the best quality gives an empty
  // format= and 480 gives format=480.
  Text answer = FetchAnswerPage(ToGbk(addressBox_->text()), QueryPrefixForQuality(queryPrefix_, Quality()),
                                std::nullopt, &failure, access);
  // The program is ending: nothing more is shown.
  if (Ui().Ending()) return;
  // The window shows what the answer says; why a request failed goes to the
  // terminal, for whoever started the program from one.
  if (!failure.empty()) std::fprintf(stderr, "polvane: the analysis failed: %s\n", failure.c_str());
  // A newer analysis ran while this one waited: its rows stand, this answer goes.
  if (generation != analysisGeneration_) return;

  // Only the analysis that is still current writes the state, so a stale answer never replaces the
  // page text or the links.
  ProgramState& state = State();
  state.pageText = std::move(answer);
  // ExtractRows reads the stored copy of the page, and the links are moved out only after ShowRows
  // has used the page.
  PageRows page = ExtractRows(state.pageText);
  ShowRows(page);
  state.linkList = std::move(page.links);
  // Set to the link count plus one; three links give 4.
  state.linkIndex = state.linkList.Count() + 1;
  // The page title, converted from GBK, becomes the window title; the test sees its trailing space
  // kept.
  setWindowTitle(FromGbk(page.title));
  SetBusy(false);
  // Shown after the rows, so the accepted links are already listed when the user reads which ones
  // were left out.
  if (!page.refused.empty()) ShowMessage(RefusedLinksMessage(page.refused));
}

void MainWindow::ShowRows(const PageRows& page) {
  // Appends rather than replaces; AnalyzeAddress clears both rows_ and the list first, which keeps
  // list row i equal to rows_[i].
  rows_.insert(rows_.end(), page.rows.begin(), page.rows.end());
  for (const AddressRow& row : page.rows) {
    auto* item = new QTreeWidgetItem(resultsList_);
    item->setText(0, FromGbk(row.id));
    item->setText(1, FromGbk(row.title));
    item->setText(2, FromGbk(row.address));
    // A note fills column 3 and becomes the tooltip of every column; a row without a note leaves
    // all four tooltips empty.
    if (!row.note.empty()) {
      const QString note = FromGbk(row.note);
      item->setText(3, note);
      for (int column = 0; column < 4; ++column) item->setToolTip(column, note);
    }
    // After the loop this holds the last added row's index, 1 for two rows; with no rows it keeps
    // its earlier value.
    State().newRowIndex = resultsList_->indexOfTopLevelItem(item);
  }
}

void MainWindow::SetBusy(bool busy) {
  busyPicture_->setVisible(busy);
  if (busy) {
    busyMovie_->start();
  } else {
    busyMovie_->stop();
  }
}

void MainWindow::CopyAddress() { SetClipboardText(SelectedAddress()); }

void MainWindow::ShowListMenu(const QPoint& globalPosition) {
  // exec runs a nested loop until the menu closes, at the point shifted by (3, 3), as the test
  // checks.
  QAction* chosen = listMenu_->exec(globalPosition + QPoint(3, 3));
  (void)chosen;  // the item's own handler has run by now
}

std::vector<AddressRow> MainWindow::SelectedRows() const {
  const int row = SelectedRow();
  if (row < 0) return {};
  // VideoRows widens the single selection to the rest of its video; in the test, selecting the
  // sound row gives its picture row and the sound row.
  return VideoRows(rows_, static_cast<std::size_t>(row));
}

StreamQuality MainWindow::Quality() const {
  // An item word that QualityFromWord does not recognize falls back to the best quality.
  return QualityFromWord(qualityBox_->currentData().toString().toStdString()).value_or(StreamQuality::kBest);
}

void MainWindow::SetQuality(StreamQuality quality) {
  const int index = qualityBox_->findData(QString::fromUtf8(QualityWord(quality)));
  // A quality with no item leaves the current choice unchanged.
  if (index >= 0) qualityBox_->setCurrentIndex(index);
}

Text MainWindow::SelectedAddress() const { return CellText(SelectedRow(), kAddressColumn); }

Text MainWindow::SelectedHeaders() const {
  const int row = SelectedRow();
  // The index is checked against rows_, not the list, because rows_ holds the headers.
  return row < 0 || row >= static_cast<int>(rows_.size()) ? Text() : rows_[static_cast<std::size_t>(row)].headers;
}

int MainWindow::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = resultsList_->selectedItems();
  if (selected.isEmpty()) return -1;
  // With single selection, the first selected item is the only one, and its top-level index is the
  // row.
  return resultsList_->indexOfTopLevelItem(selected.first());
}

Text MainWindow::CellText(int row, int column) const {
  // Only columns 0 to 2 are read; column 3, the note, comes back empty, like any index outside the
  // list.
  if (row < 0 || row >= resultsList_->topLevelItemCount() || column < 0 || column > 2) return Text();
  return ToGbk(resultsList_->topLevelItem(row)->text(column));
}

int MainWindow::RowCount() const { return resultsList_->topLevelItemCount(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // An analysis waiting for its answer gives up at once, so that the loop
  // below it can end the program.
  Ui().EndWaits();
  // Ends the event loop directly with code 0; the test relies on this while
  // quit-on-last-window-closed is off.
  QCoreApplication::exit(0);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ripplePicture_ && event->type() == QEvent::MouseMove) {
    // The filter sees the label's own event, so position() is in the label's coordinates.
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    emit ripplePictureMouseMoved(at.x(), at.y());
  }
  // The event is passed on rather than consumed, so the label still handles it normally.
  return QWidget::eventFilter(watched, event);
}
