// polvane-service: the parsing service the program asks for direct links.
#include <signal.h>

#include <cstdio>
#include <thread>

#include "service/extractor_run.h"
#include "service/parse_service.h"
#include "service/service_options.h"
#include "service/service_server.h"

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
  // The stop signals are taken by a thread of their own; every other thread
  // (and, through the spawn attributes, no extractor) has them blocked.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  signal(SIGPIPE, SIG_IGN);

  ParseServiceSettings settings;
  settings.extraction.extractor = options->extractor;
  settings.extraction.timeLimitSeconds = options->timeLimitSeconds;
  settings.jobs = options->jobs;
  FetchPlaylistSource playlists;
  ParseService service(settings, playlists);
  ServiceServer server(service);
  if (!server.Bind(options->host, options->port)) {
    std::fprintf(stderr, "polvane-service: cannot listen on %s:%d\n", options->host.c_str(), options->port);
    return 1;
  }
  std::thread stopper([&server, &stops] {
    int signal = 0;
    sigwait(&stops, &signal);
    // Requests under way end at once, with a page saying the extractor ended.
    server.Stop();
    StopAllExtractors();
  });
  stopper.detach();
  std::fprintf(stderr, "polvane-service: listening on %s:%d\n", options->host.c_str(), server.port());
  return server.Run() ? 0 : 1;
}
