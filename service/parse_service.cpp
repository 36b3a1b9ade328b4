/*
 * Turns one request target into an answer page by checking the kw address, the format and the
 * carried access, then serving a cached answer or running an extraction. The cache is looked up
 * again after the wait for a job slot, because the same request may have been answered meanwhile.
 * When private targets are refused, CheckedPlaylists wraps the playlist source so that playlist
 * fetches, proxied ones included, are checked too.
 */
#include "service/parse_service.h"

#include <cstdio>


#include "service/access_check.h"
#include "service/address_check.h"
#include "service/cookie_folder.h"
#include "service/answer_writer.h"
#include "service/client_presence.h"
#include "extractor/extractor_choice.h"
#include "service/query_value.h"

// Playlists only from addresses that a service reached by others may fetch.
class ParseService::CheckedPlaylists : public PlaylistSource {
 public:
  CheckedPlaylists(PlaylistSource& inner, HostResolver resolve) : inner_(inner), resolve_(std::move(resolve)) {}
  // Checks the fetches of `owned` instead.
  CheckedPlaylists(std::unique_ptr<PlaylistSource> owned, HostResolver resolve)
      : owned_(std::move(owned)), inner_(*owned_), resolve_(std::move(resolve)) {}
  std::optional<std::string> Fetch(const std::string& url,
                                   const HeaderFields& headers,
                                   int timeLimitSeconds) override {
    if (PrivateTargetReason(url, resolve_)) return std::nullopt;
    return inner_.Fetch(url, headers, timeLimitSeconds);
  }
  std::unique_ptr<PlaylistSource> ThroughProxy(const std::string& proxy) override {
    // The proxied source is wrapped again, so fetches through a proxy face the same check; a null
    // from the inner source stays null.
    std::unique_ptr<PlaylistSource> proxied = inner_.ThroughProxy(proxy);
    if (!proxied) return nullptr;
    return std::make_unique<CheckedPlaylists>(std::move(proxied), resolve_);
  }

 private:
  // Declared before inner_ so that, in the owning constructor, it is set before inner_ binds to
  // *owned_; it is empty when the source is not owned.
  std::unique_ptr<PlaylistSource> owned_;
  PlaylistSource& inner_;
  HostResolver resolve_;
};

// Members are initialised in declaration order, settings_ first, so the moved-from `settings` is
// never read. checkedPlaylists_ exists only when private targets are refused, and playlists_ binds
// to it in that case, else to `playlists`.
ParseService::ParseService(ParseServiceSettings settings, PlaylistSource& playlists, AnswerCache::Now now)
    : settings_(std::move(settings)),
      checkedPlaylists_(settings_.allowPrivateTargets
                            ? nullptr
                            : std::make_unique<CheckedPlaylists>(playlists, settings_.resolve)),
      playlists_(checkedPlaylists_ ? *checkedPlaylists_ : playlists),
      gate_(settings_.jobs),
      cache_(settings_.cacheCapacity, settings_.cacheLifetime, std::move(now)) {}

namespace {

// Why the service does not take `access`, in Chinese; nothing when it does.
// `login` receives the cookies of its cookie file.
std::optional<std::string> AccessProblem(const CarriedAccess& access, bool allowPrivateTargets,
                                         const HostResolver& resolve, std::vector<NetscapeCookie>& login) {
  if (!access.browser.empty()) {
    if (std::optional<std::string> problem = CookieBrowserProblem(access.browser)) return "登录信息来源无效：" + *problem;
  }
  if (!access.proxy.empty() && access.proxy != kDirectProxy) {
    if (std::optional<std::string> problem = ProxyAddressProblem(access.proxy)) return "代理无效：" + *problem;
    if (!allowPrivateTargets) {
      const std::size_t separator = access.proxy.find("://");
      if (std::optional<std::string> reason = PrivateTargetReason("http" + access.proxy.substr(separator), resolve)) {
        return "代理被拒绝：" + *reason;
      }
    }
  }
  if (!access.cookies.empty()) {
    std::string problem;
    // The cookie text is parsed here to validate it and fill `login`; it is written out for the
    // extractor later, in Answer.
    std::optional<std::vector<NetscapeCookie>> cookies = ReadNetscapeCookies(access.cookies, problem);
    if (!cookies) return "登录信息无法读取：不是 Netscape 格式的 cookie 文件（" + problem + "）";
    login = std::move(*cookies);
  }
  return std::nullopt;
}

}  // namespace

std::string ParseService::Answer(std::string_view target, const CarriedAccess& access) {
  const AddressCheck check = CheckAddress(QueryValue(target, "kw").value_or(std::string()));
  if (!check.accepted) return FailurePage("地址被拒绝：" + check.reason);
  const std::string format = QueryValue(target, "format").value_or(std::string());
  if (!FormatAccepted(format)) return FailurePage("format 参数无效");
  std::vector<NetscapeCookie> login;
  if (std::optional<std::string> problem = AccessProblem(access, settings_.allowPrivateTargets, settings_.resolve, login)) {
    return FailurePage(*problem);
  }

  // An answer made with a login is served again only to the same login.
  const std::string key = format + '\n' + check.address + '\n' + AccessDigest(access);
  if (std::optional<std::string> cached = cache_.Find(key)) return std::move(*cached);
  if (!settings_.allowPrivateTargets) {
    if (std::optional<std::string> reason = PrivateTargetReason(check.address, settings_.resolve)) {
      return FailurePage("地址被拒绝：" + *reason);
    }
  }
  // The slot is held until Answer returns, so extractions beyond settings_.jobs wait here.
  JobGate::Slot slot(gate_);
  // A client that left while this request waited gets nothing run for it.
  if (ClientHasLeft()) return FailurePage("客户端已离开");
  // The same request may have been answered while this one waited.
  if (std::optional<std::string> cached = cache_.Find(key)) return std::move(*cached);
  // This is a copy made for each call, and the extractor choice is read afresh, so a changed
  // choice applies to the next extraction.
  ExtractionSettings extractionSettings = settings_.extraction;
  if (settings_.extractors != nullptr) {
    const ChosenExtractor chosen = settings_.extractors->Current();
    extractionSettings.extractor = chosen.program;
    extractionSettings.extractorVersion = chosen.version;
    extractionSettings.missing = chosen.missing;
    extractionSettings.extraArguments = chosen.arguments;
    extractionSettings.noJsRuntime = chosen.noJsRuntime;
  }
  ExtractionAccess extractionAccess;
  extractionAccess.browser = access.browser;
  extractionAccess.proxy = access.proxy;
  extractionAccess.login = access.login();
  extractionAccess.cookies = std::move(login);
  // The cookie file lives as long as this extraction.
  std::unique_ptr<ExtractorCookieFile> cookieFile;
  if (!access.cookies.empty()) {
    std::string error;
    // Without a cookie folder no file can be written and the request fails; the error text is
    // logged only when a folder exists.
    cookieFile = settings_.cookies != nullptr ? settings_.cookies->Write(access.cookies, error) : nullptr;
    if (!cookieFile) {
      std::fprintf(stderr, "polvane-service: a login could not be handed to the extractor: %s\n",
                   settings_.cookies != nullptr ? error.c_str() : "the service keeps no cookie folder");
      return FailurePage("服务无法保存登录信息，请看服务的日志");
    }
    extractionAccess.cookieFile = cookieFile->path();
  }
  // The service's own fetches go through the proxy named, direct when told
  // so, and as the environment says otherwise.
  std::unique_ptr<PlaylistSource> proxied = access.proxy.empty() ? nullptr : playlists_.ThroughProxy(access.proxy);
  Extraction extraction =
      Extract(check.address, format, extractionSettings, proxied ? *proxied : playlists_, extractionAccess);
  // The cookie file is released as soon as the extraction ends, before the answer is cached or
  // returned.
  cookieFile.reset();
  // Answers that were not found, or that exceed cacheAnswerLimit (1 MiB by default), are never
  // stored.
  if (extraction.found && extraction.page.size() <= settings_.cacheAnswerLimit) cache_.Store(key, extraction.page);
  return std::move(extraction.page);
}
