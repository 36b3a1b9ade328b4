#include "service/parse_service.h"

#include "service/address_check.h"
#include "service/answer_writer.h"
#include "service/client_presence.h"
#include "extractor/extractor_choice.h"
#include "service/query_value.h"

// Playlists only from addresses that a service reached by others may fetch.
class ParseService::CheckedPlaylists : public PlaylistSource {
 public:
  CheckedPlaylists(PlaylistSource& inner, HostResolver resolve) : inner_(inner), resolve_(std::move(resolve)) {}
  std::optional<std::string> Fetch(const std::string& url,
                                   const HeaderFields& headers,
                                   int timeLimitSeconds) override {
    if (PrivateTargetReason(url, resolve_)) return std::nullopt;
    return inner_.Fetch(url, headers, timeLimitSeconds);
  }

 private:
  PlaylistSource& inner_;
  HostResolver resolve_;
};

ParseService::ParseService(ParseServiceSettings settings, PlaylistSource& playlists, AnswerCache::Now now)
    : settings_(std::move(settings)),
      checkedPlaylists_(settings_.allowPrivateTargets
                            ? nullptr
                            : std::make_unique<CheckedPlaylists>(playlists, settings_.resolve)),
      playlists_(checkedPlaylists_ ? *checkedPlaylists_ : playlists),
      gate_(settings_.jobs),
      cache_(settings_.cacheCapacity, settings_.cacheLifetime, std::move(now)) {}

std::string ParseService::Answer(std::string_view target) {
  const AddressCheck check = CheckAddress(QueryValue(target, "kw").value_or(std::string()));
  if (!check.accepted) return FailurePage("地址被拒绝：" + check.reason);
  const std::string format = QueryValue(target, "format").value_or(std::string());
  if (!FormatAccepted(format)) return FailurePage("format 参数无效");

  const std::string key = format + '\n' + check.address;
  if (std::optional<std::string> cached = cache_.Find(key)) return std::move(*cached);
  if (!settings_.allowPrivateTargets) {
    if (std::optional<std::string> reason = PrivateTargetReason(check.address, settings_.resolve)) {
      return FailurePage("地址被拒绝：" + *reason);
    }
  }
  JobGate::Slot slot(gate_);
  // A client that left while this request waited gets nothing run for it.
  if (ClientHasLeft()) return FailurePage("客户端已离开");
  // The same request may have been answered while this one waited.
  if (std::optional<std::string> cached = cache_.Find(key)) return std::move(*cached);
  ExtractionSettings extractionSettings = settings_.extraction;
  if (settings_.extractors != nullptr) {
    const ChosenExtractor chosen = settings_.extractors->Current();
    extractionSettings.extractor = chosen.program;
    extractionSettings.extractorVersion = chosen.version;
    extractionSettings.missing = chosen.missing;
    extractionSettings.extraArguments = chosen.arguments;
    extractionSettings.noJsRuntime = chosen.noJsRuntime;
  }
  Extraction extraction = Extract(check.address, format, extractionSettings, playlists_);
  if (extraction.found && extraction.page.size() <= settings_.cacheAnswerLimit) cache_.Store(key, extraction.page);
  return std::move(extraction.page);
}
