// The small grammars of a DASH manifest: durations and segment templates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An xs:duration as DASH uses it ("PT1H2M3.5S", "P1DT2H", "PT0S") in
// seconds; nothing when malformed or negative. Years and months are refused
// (their length is not fixed).
std::optional<double> ReadDashDuration(std::string_view text);

// What a template's identifiers stand for.
struct DashTemplateValues {
  std::string_view representationId;
  std::uint64_t number = 0;
  std::uint64_t time = 0;
  std::uint64_t bandwidth = 0;
};

// `pattern` with $RepresentationID$, $Number$, $Time$ and $Bandwidth$
// replaced (the last three may carry a width, "$Number%05d$") and "$$" made
// "$". An unknown identifier or an unclosed "$" is left as it stands.
std::string FillDashTemplate(std::string_view pattern, const DashTemplateValues& values);
