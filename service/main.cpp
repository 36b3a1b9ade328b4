// polvane-service: the parsing service the program asks for direct links.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "analysis/service_address.h"
#include "extractor/daily_update.h"
#include "extractor/extractor_choice.h"
#include "extractor/extractor_run.h"
#include "extractor/runtime_keeper.h"
#include "extractor/worker_pool.h"
#include "service/access_check.h"
#include "service/cookie_folder.h"
#include "service/parse_service.h"
#include "service/service_options.h"
#include "service/service_server.h"
#include "extractor/update_command.h"

namespace {

// The update settings of the command line, else of POLVANE_UPDATE_SOURCE,
// else the defaults; the proxy of POLVANE_UPDATE_PROXY (the windowed program
// sets it from its settings; never named in a message, as it may hold a login).
UpdateSettings ChosenUpdateSettings(const ServiceOptions& options) {
  UpdateSettings update;
  const char* source = std::getenv("POLVANE_UPDATE_SOURCE");
  if (!options.updateSource.empty()) {
    update.source = options.updateSource;
  } else if (source != nullptr && *source != '\0') {
    const std::string given(source);
    if (given.rfind("http://", 0) == 0 || given.rfind("https://", 0) == 0) {
      update.source = given;
    } else {
      std::fprintf(stderr, "polvane-service: POLVANE_UPDATE_SOURCE is not an http or https address; ignored\n");
    }
  }
  const char* proxy = std::getenv("POLVANE_UPDATE_PROXY");
  if (proxy != nullptr && *proxy != '\0') {
    const std::string given(proxy);
    // The same proxy addresses as an analysis may name; going direct needs no variable.
    if (given != kDirectProxy && !ProxyAddressProblem(given)) {
      update.proxy = given;
    } else {
      std::fprintf(stderr, "polvane-service: POLVANE_UPDATE_PROXY is not an http, https or socks5 proxy; ignored\n");
    }
  }
  return update;
}

// Room for many waiting connections and the extractors' pipes.
void RaiseFileLimit() {
  constexpr rlim_t kWanted = 4096;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kWanted) return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kWanted ? kWanted : limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<ServiceOptions> options =
      ParseServiceOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "polvane-service: %s\n%s", error.c_str(), kServiceUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(kServiceUsage, stdout);
    return 0;
  }
  ExtractorStore store(OwnExtractorFolder());
  RuntimeStore runtimeStore(OwnRuntimeFolder());
  ExtractorSelection::Settings choice;
  if (options->extractorGiven) choice.explicitProgram = options->extractor;
  choice.store = &store;
  choice.ownRuntime = runtimeStore.link();
  ExtractorSelection selection(choice);
  UpdateSettings update = ChosenUpdateSettings(*options);
  update.allowDowngrade = options->allowDowngrade;
  RuntimeKeeper runtimeKeeper(selection, runtimeStore, RuntimeSettingsFor(update));
  if (options->version) {
    selection.Probe();
    const ChosenExtractor chosen = selection.Current();
    std::printf("polvane-service\nextractor: %s\nJavaScript: %s\n", DescribeExtractor(chosen).c_str(),
                DescribeJsRuntimeOf(chosen).c_str());
    return 0;
  }
  if (options->updateNow) return RunUpdateCommand(selection, store, update, stdout, stderr, &runtimeKeeper);

  // The stop signals are taken by a thread of their own; every other thread
  // (and, through the spawn attributes, no extractor) has them blocked.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  signal(SIGPIPE, SIG_IGN);

  ServerSettings serverSettings;
  if (!options->tokenFile.empty()) {
    serverSettings.token = ReadTokenFile(options->tokenFile, error);
    if (serverSettings.token.empty()) {
      std::fprintf(stderr, "polvane-service: %s\n", error.c_str());
      return 2;
    }
    const std::string warning = TokenFileWarning(options->tokenFile);
    if (!warning.empty()) std::fprintf(stderr, "polvane-service: warning: %s\n", warning.c_str());
  }
  RaiseFileLimit();

  // The logins of analyses under way; what a killed service left goes first.
  CookieFolder cookies(DefaultCookieBase());
  if (!cookies.ready()) {
    std::fprintf(stderr, "polvane-service: analyses with a login will fail: %s\n", cookies.error().c_str());
  }

  ParseServiceSettings settings;
  settings.cookies = &cookies;
  settings.extraction.extractor = options->extractor;
  settings.extraction.timeLimitSeconds = options->timeLimitSeconds;
  settings.jobs = options->jobs;
  // Only the socket folder's owner reaches a Unix socket: pages of its own
  // machine and network are that user's to analyze.
  settings.allowPrivateTargets = options->allowPrivateTargets || !options->socketPath.empty();
  settings.extractors = &selection;
  // Warm workers run the extractor; they start once it has been chosen.
  WorkerPoolSettings workerSettings;
  workerSettings.workers = options->jobs;
  workerSettings.workerProgram = WorkerProgramPath();
  WorkerPool workers(workerSettings);
  settings.extraction.workers = &workers;
  // Every connection of a playlist fetch is checked as it opens, each hop of
  // a redirect included, unless private targets are allowed.
  FetchPlaylistSource playlists(settings.allowPrivateTargets ? ConnectCheck() : PublicAddressesOnly());
  ParseService service(settings, playlists);
  ServiceServer server(service, serverSettings);
  const bool bound = options->socketPath.empty() ? server.Bind(options->host, options->port)
                                                 : server.BindSocket(options->socketPath);
  if (!bound) {
    std::fprintf(stderr, "polvane-service: %s\n", server.error().c_str());
    return 1;
  }
  // Analyses run whichever copy is installed when they start; the update
  // only ever replaces it whole.
  DailyUpdate daily(store, update);
  // The own JavaScript runtime is looked after on the same thread, after the extractor.
  daily.AlsoLook([&runtimeKeeper](const std::atomic<bool>& stop) { runtimeKeeper.Look(stop); });
  const bool updatesOn = !(options->noUpdate || options->extractorGiven || UpdatesOffByEnvironment());
  if (!updatesOn) {
    std::fprintf(stderr, "polvane-service: the extractor is not updated in the background (%s)\n",
                 options->noUpdate ? "--no-update" : options->extractorGiven ? "--extractor" : "POLVANE_EXTRACTOR_UPDATES");
  }
  std::thread stopper([&server, &stops, &daily, &workers] {
    int signal = 0;
    sigwait(&stops, &signal);
    // An update breaks off: the copy it was checking is not taken for broken.
    daily.RequestStop();
    workers.Stop();
    // Requests under way end at once, with a page saying the extractor ended.
    server.Stop();
    StopAllExtractors();
  });
  stopper.detach();
  // Asking the extractors for their versions takes a moment; a stop meanwhile
  // cuts it short.
  selection.ProbeExtractors();
  std::fprintf(stderr, "polvane-service: extractor %s\n", DescribeExtractor(selection.Current()).c_str());
  workers.Warm(selection.Current().program);
  // Asking the extractor which JavaScript runtime it takes runs it once or
  // twice more: meanwhile analyses run with none given. The update starts
  // after it, since the answer tells whether the own runtime is wanted.
  std::thread runtimeLook([&selection, &daily, &runtimeKeeper, updatesOn] {
    selection.FindRuntime();
    runtimeKeeper.NoteAsked();
    std::fprintf(stderr, "polvane-service: JavaScript: %s\n", DescribeJsRuntimeOf(selection.Current()).c_str());
    if (updatesOn) daily.Start();
  });
  if (options->socketPath.empty()) {
    std::fprintf(stderr, "polvane-service: listening on %s:%d\n", options->host.c_str(), server.port());
  } else {
    std::fprintf(stderr, "polvane-service: listening on %s\n", options->socketPath.c_str());
  }
  const bool ran = server.Run();
  runtimeLook.join();
  daily.Stop();
  return ran ? 0 : 1;
}
