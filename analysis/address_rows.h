// From the parsing service's answer page to the rows of the results list.
#pragma once

#include <string_view>
#include <vector>

#include "analysis/link_stream.h"
#include "text/text.h"
#include "text/text_array.h"

// The query address of the program's own service (polvane-service, on
// loopback at the port of service/service_port.h) up to the encoded page
// address, which follows it.
inline constexpr std::string_view kServiceQueryPrefix =
    "http://127.0.0.1:47615/parse.php?flag=&format=&kw=";

// The marks around each link and the title in the service's answer page (GBK).
inline constexpr std::string_view kAnswerLinkStart = "<a href=\"";
inline constexpr std::string_view kAnswerLinkEnd = "\" target=\"_blank\"";
inline constexpr std::string_view kAnswerTitleStart = "document.title = \"";
// "- FLVCD硕鼠官网|FLV下载\";" in GBK.
inline constexpr std::string_view kAnswerTitleEnd =
    "- FLVCD\xCB\xB6\xCA\xF3\xB9\xD9\xCD\xF8|FLV\xCF\xC2\xD4\xD8\";";

// One row of the results list.
struct AddressRow {
  Text id;       // 1 for the first row of an analysis, 2 for the second, ...
  Text title;    // the page title, the same in every row of one analysis
  Text address;  // the link exactly as found in the page
  Text headers = {};  // request header lines the page gives for the link, "Name: value\r\n"
                      // each, ready to be sent; empty when it gives none (see link_headers.h)
  LinkStream stream = {};  // a stream's playlist or manifest, picture or sound only, its
                           // group (see link_stream.h); by default a plain file alone
  Text note = {};  // what the link holds in words (picture and sound, height, size), GBK;
                   // empty when the page does not say (see link_note.h)
};

// A link of the page that made no row because it names a scheme other than
// http or https (see link_scheme.h).
struct RefusedLink {
  Text link;    // as found
  Text scheme;  // the scheme it names, in lower case
};

// What one answer page yields.
struct PageRows {
  TextArray links;               // every link fragment in page order, dropped ones too
  Text title;                    // empty when the page has no title
  std::vector<AddressRow> rows;  // the kept links, numbered from 1
  std::vector<RefusedLink> refused;  // the links left out for their scheme, in page order
};

// Cuts every link and the title out of `pageText` and makes one row per link
// that contains neither "flvcd" nor "taobao" (exact case) and names no scheme
// other than http or https (those are listed in `refused` instead). The title's script
// escapes "\x3C", "\x3E" and "\x26" (exact case) are read back as "<", ">"
// and "&". A page without
// links gives no rows; one without a title gives empty titles. Each row
// carries the header lines and stream attributes its tag gives
// (HeadersAfterLink, StreamAfterLink) and its note (NoteAfterLink), which
// change neither the links nor the title.
PageRows ExtractRows(std::string_view pageText);

// The row at `index` of `rows` with the other rows of its group (one video's
// picture and sound; see link_stream.h), in order; that row alone when it
// has no group; nothing for an index out of range.
std::vector<AddressRow> VideoRows(const std::vector<AddressRow>& rows, std::size_t index);

// The service's query address for the typed page address: `queryPrefix`
// followed by the address with every byte percent-encoded.
Text QueryAddress(std::string_view typedAddress,
                  std::string_view queryPrefix = kServiceQueryPrefix);
