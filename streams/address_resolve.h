// Addresses inside playlists and manifests, made absolute.
#pragma once

#include <string>
#include <string_view>

// `reference` resolved against the absolute address `base` (RFC 3986, without
// fragments): absolute references stay, "//host/...", "/path", "?query" and
// relative paths (with "." and ".." segments) are joined to the base. A base
// without "://" leaves the reference as it is.
std::string ResolveAddress(std::string_view base, std::string_view reference);
