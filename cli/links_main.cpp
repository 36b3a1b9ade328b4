// polvane-links: the analysis without a window. Prints the rows that the
// windowed program would list for an address.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/access_body.h"
#include "analysis/answer_page.h"
#include "analysis/service_address.h"
#include "cli/links_download.h"
#include "cli/links_formats.h"
#include "cli/links_options.h"
#include "cli/links_output.h"
#include "fetch/fetch_page.h"
#include "fetch/fetch_route.h"
#include "service/service_launcher.h"
#include "text/code_page.h"

namespace {

// Says that standard output refused the rows; the exit code for it.
int CannotWrite() {
  std::fprintf(stderr, "polvane-links: cannot write the rows: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<LinksOptions> options =
      ParseLinksOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "polvane-links: %s\n%s", error.c_str(), kLinksUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(kLinksUsage, stdout);
    return 0;
  }
  if (!options->serviceGiven) EnsureDefaultService();
  if (!options->tokenFile.empty()) {
    const std::string token = ReadTokenFile(options->tokenFile, error);
    if (token.empty()) {
      std::fprintf(stderr, "polvane-links: %s\n", error.c_str());
      return 2;
    }
    const std::string warning = TokenFileWarning(options->tokenFile);
    if (!warning.empty()) std::fprintf(stderr, "polvane-links: warning: %s\n", warning.c_str());
    SetFetchRoute(ServiceOriginOf(options->queryPrefix), FetchRoute{"", TokenHeaderLine(token)});
  }
  // The login goes to the service with the analysis; a cookie file that
  // cannot be read is the user's mistake.
  AnalysisAccess access;
  if (!options->cookieFile.empty()) {
    const std::string problem = CookieFileProblem(options->cookieFile);
    if (!problem.empty()) {
      std::fprintf(stderr, "polvane-links: %s\n", problem.c_str());
      return 2;
    }
    access.cookieFile = options->cookieFile;
  }
  access.cookiesFromBrowser = options->cookiesFromBrowser;
  // The typed address crosses into the program's own code page, as the
  // window's address box does.
  const std::string typed = Utf8ToGbk(options->address);
  std::string failure;
  access.proxy = ProxyAddressText(options->proxy, true);
  const Text page = FetchAnswerPage(typed, QueryPrefixForQuality(options->queryPrefix, options->quality),
                                    options->timeLimit, &failure, access);
  const PageRows rows = ExtractRows(page);
  for (const RefusedLink& refused : rows.refused) {
    std::fprintf(stderr, "polvane-links: left out %s: only http and https addresses are listed, not %s:\n",
                 TsvField(GbkToUtf8(refused.link)).c_str(), refused.scheme.c_str());
  }
  if (rows.rows.empty()) {
    if (page == kFetchTimeoutMessage) {
      std::fprintf(stderr, "polvane-links: no answer from the service within the time limit\n");
    } else if (page.empty()) {
      std::fprintf(stderr, "polvane-links: the service gave an empty answer%s%s\n", failure.empty() ? "" : ": ",
                   failure.c_str());
    } else if (!rows.title.empty()) {
      // A service says there why it found nothing.
      std::fprintf(stderr, "polvane-links: the answer holds no download links; the service says: %s\n",
                   TsvField(GbkToUtf8(rows.title)).c_str());
    } else {
      std::fprintf(stderr, "polvane-links: the answer holds no download links\n");
    }
    if (options->json && !WriteRows(stdout, rows, true)) return CannotWrite();
    return 1;
  }
  if (!options->downloadDirectory.empty()) {
    QueueOptions queue;
    queue.bytesPerSecond = options->limitRate;
    queue.proxy = options->proxy;
    return DownloadRows(rows.rows, options->downloadDirectory, options->join, stdout, stderr,
                        isatty(2) ? stderr : nullptr, queue);
  }
  if (PrintExport(options->format, rows.rows, stdout, stderr)) {
    return std::fflush(stdout) != 0 || std::ferror(stdout) ? CannotWrite() : 0;
  }
  return WriteRows(stdout, rows, options->json) ? 0 : CannotWrite();
}
