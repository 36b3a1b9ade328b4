// Another parsing service, named on the command line with --service.
#pragma once

#include <string>
#include <string_view>

#include "streams/stream_quality.h"

// The query address of the service at `service` up to the encoded page
// address: `service` ("http://HOST[:PORT]" or "https://HOST[:PORT]", with at
// most a trailing "/") followed by "/parse.php?flag=&format=&kw=". Empty for
// anything else: another scheme, no host, a path, a query, user information
// or a blank.
std::string ServiceQueryPrefixFor(std::string_view service);

// The token of a token file's text: its first line without the blanks around
// it. Empty when that line is empty or holds a blank or control byte inside.
std::string TokenOfFileText(std::string_view text);

// Reads the token file at `path` (see TokenOfFileText); empty with `error`
// saying why (in English) when it cannot be read, holds no token, or may be
// written by its group or by others (they could choose the token).
std::string ReadTokenFile(const std::string& path, std::string& error);

// A warning (English) when every user of the machine may read the token file
// at `path`; empty when they may not or it cannot be looked at.
std::string TokenFileWarning(const std::string& path);

// The request header line that carries `token` to a service:
// "Authorization: Bearer TOKEN\r\n".
std::string TokenHeaderLine(std::string_view token);

// `queryPrefix` asking for `quality`: the quality's word (best, 1080, 720,
// 480, audio) as the value of "format=" where the prefix ends in
// "format=&kw="; best leaves every prefix as it is (an empty format is the
// best), as does a prefix that ends otherwise.
std::string QueryPrefixForQuality(std::string_view queryPrefix, StreamQuality quality);

// The origin of a query prefix made by ServiceQueryPrefixFor (or the
// program's own): "http://HOST[:PORT]".
std::string ServiceOriginOf(std::string_view queryPrefix);
