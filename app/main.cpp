// Polvane's windowed program: start-up, the main window, and the end.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "analysis/service_address.h"
#include "app/download/browser_login.h"
#include "app/download/download_command.h"
#include "app/extractor_update/extractor_update_command.h"
#include "app/main_window/address_sources.h"
#include "app/main_window/main_window.h"
#include "app/merge_window/merge_command.h"
#include "app/program_options.h"
#include "app/queue_window/desktop_notice.h"
#include "app/queue_window/queue_command.h"
#include "app/settings/browser_proxy.h"
#include "app/settings/program_choices.h"
#include "app/settings/settings_dialog.h"
#include "app/shell/program_settings.h"
#include "app/shell/program_state.h"
#include "app/shell/qt_translations.h"
#include "app/shell/qt_ui_services.h"
#include "fetch/fetch_route.h"
#include "login/cookie_file.h"
#include "platform/system.h"
#include "service/service_launcher.h"

namespace {

// True when Qt can open windows here: a display, or a platform chosen by hand.
bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<ProgramOptions> options =
      ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options || options->help) {
    if (!options) std::fprintf(stderr, "polvane: %s\n", error.c_str());
    std::fputs(kProgramUsage, options ? stdout : stderr);
    return options ? 0 : 2;
  }
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "polvane: no display to open a window on. Start it in a desktop session, or use\n"
                 "polvane-links ADDRESS (beside this program) to list the links without a window.\n");
    return 1;
  }
  if (::chdir(RunDirectory().c_str()) != 0) std::perror("polvane: cannot enter its own directory");

  // What "设置…" keeps; the service started here updates its extractor
  // through the proxy kept there.
  const ProgramChoices choices = ReadProgramChoices(ProgramSettings());
  SetUpdateProxy(choices);
  if (!options->serviceGiven) EnsureDefaultService();
  if (!options->tokenFile.empty()) {
    const std::string token = ReadTokenFile(options->tokenFile, error);
    if (token.empty()) {
      std::fprintf(stderr, "polvane: %s\n", error.c_str());
      return 2;
    }
    const std::string warning = TokenFileWarning(options->tokenFile);
    if (!warning.empty()) std::fprintf(stderr, "polvane: warning: %s\n", warning.c_str());
    SetFetchRoute(ServiceOriginOf(options->queryPrefix), FetchRoute{"", TokenHeaderLine(token)});
  }

  // Qt gets the program name only.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication application(qtArgc, qtArgv);
  // The desktop matches the windows to the menu entry polvane.desktop.
  QGuiApplication::setDesktopFileName(QStringLiteral("polvane"));
  if (InstallQtChineseTranslations(application) == nullptr) {
    std::fprintf(stderr, "polvane: Qt's Chinese translations are not installed; standard dialogs speak English\n");
  }
  QtUiServices services;
  InstallUiServices(&services);

  State() = ProgramState();
  // The proxy of "设置…" before the browser's engine first connects.
  ApplyBrowserProxy(choices.proxy);
  int exitCode = 0;
  {
    MergeCommand mergeCommand;
    MainWindow window(options->queryPrefix);
    window.SetMergeCommand([&mergeCommand] { mergeCommand.Open(); });
    // A service another instance started ends with that instance: each
    // analysis makes sure one runs.
    if (!options->serviceGiven) window.SetBeforeAnalysis([] { EnsureDefaultService(); });
    DownloadCommand downloadCommand([&window] { return window.SelectedAddress(); });
    downloadCommand.SetSelectedHeaders([&window] { return window.SelectedHeaders(); });
    window.SetDownloadCommand([&downloadCommand] { downloadCommand.Open(); });
    // The browser keeps its logins for the analyses; the cookie files that
    // a run ended abruptly left behind go now.
    const QString browserFolder = BrowserProfileFolder();
    downloadCommand.SetProfileFolder(browserFolder);
    RemoveLeftCookieFiles(CookieFileFolder());
    window.SetSignInCommand([&downloadCommand](const Text& address) {
      if (DownloadSession* session = downloadCommand.Session()) session->OpenSignInWindow(address);
    });
    window.SetClearLoginCommand([&downloadCommand, &browserFolder](const std::string& site) {
      ClearBrowserLogin(downloadCommand, browserFolder, site);
    });
    window.SetCookieReader(
        [&downloadCommand, &browserFolder] { return ReadBrowserCookies(downloadCommand, browserFolder); });
    QueueCommand queueCommand({}, QueueOptionsOf(choices));
    queueCommand.SetNotifier([](const QueueNotice& notice) { ShowDesktopNotice(notice); });
    window.SetQueueCommand([&](const std::vector<AddressRow>& rows) { queueCommand.Open(&window, rows); });
    window.SetExportCommand([&](const std::vector<AddressRow>& rows) { ExportRowsToFile(&window, rows); });
    // The copy that the service beside the program runs; a service named by
    // --service keeps its own.
    ExtractorUpdateCommand updateCommand(QString::fromStdString(ExecutableDirectory() + "/polvane-service"));
    window.SetUpdateExtractorCommand([&] { updateCommand.Start(&window); });
    // What "设置…" changes applies at once: the queue's speed limit to the
    // running downloads, the connections and the proxy to the files that
    // start next, the browser's proxy to its next connection; analyses read
    // the proxy each time.
    window.SetSettingsCommand([&] {
      EditProgramSettings(&window, [&](const ProgramChoices& applied) {
        queueCommand.SetOptions(QueueOptionsOf(applied));
        ApplyBrowserProxy(applied.proxy);
        SetUpdateProxy(applied);
        window.SetQuality(applied.quality);
        window.addressSources()->watchAction()->setChecked(applied.watchClipboard);
      });
    });
    window.show();
    // An address from the command line (the desktop's "open with") is
    // analyzed as soon as the window is up, as if typed and clicked.
    if (!options->address.empty()) {
      window.addressBox()->setText(QString::fromLocal8Bit(options->address.c_str()));
      QTimer::singleShot(0, &window, [&window] { window.AnalyzeAddress(); });
    }
    exitCode = application.exec();
  }
  ReleaseState();
  InstallUiServices(nullptr);
  return exitCode == 0 ? 0 : exitCode;
}
