// The bounds on what one fetch takes from a server.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest body a fetch takes unless told otherwise: far more than any page.
inline constexpr std::int64_t kDefaultBodyLimit = std::int64_t{256} << 20;

// The largest block of response headers a fetch takes, of one response.
inline constexpr std::size_t kHeaderLimit = std::size_t{256} << 10;
