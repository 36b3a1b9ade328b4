// The request header lines a row brings to the download queue, less those
// that belong to the transfer itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lines of `headers` ("Name: value\r\n" each; a bare "\n" ends a line
// too) as the queue sends them: without their line ends, empty lines and
// lines holding a carriage return left out, and so are the fields the queue
// or the HTTP client sets for each transfer (Range, If-Range, Host,
// Content-Length, Transfer-Encoding, Connection; any case), which a row must
// not override.
std::vector<std::string> RowHeaderLines(std::string_view headers);
