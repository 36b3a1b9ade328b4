// Reading one key of a request's query, as the program sends it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The value of `key` in the query of the request target `target`
// ("/parse.php?flag=&format=&kw=%68..."), with every "%XX" turned into its
// byte; the bytes are what the sender encoded (for kw=, the page address in
// GBK). A "%" not followed by two hexadecimal digits stands for itself; "+"
// stays "+". The first occurrence of the key wins. Nothing when the key is
// absent.
std::optional<std::string> QueryValue(std::string_view target, std::string_view key);
