// The answer page the program reads: a GBK HTML page with the title between
// the title marks and one link between the link marks per direct link.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/link_headers.h"
#include "analysis/link_stream.h"

// One direct link and the request header lines a download of it needs
// (name, value; UTF-8).
struct AnswerLink {
  std::string url;
  HeaderFields headers;
  LinkStream stream = {};  // written as the tag's stream attributes (see link_stream.h)
  std::string note = {};   // what it holds in words (UTF-8), written as its data-note
};

// The answer page (GBK bytes) for a video titled `utf8Title` with `links` in
// order. Neither the title nor a link can break the page's form: see
// AnswerTitle, AnswerHref and AnswerHeaders.
std::string AnswerPage(std::string_view utf8Title, const std::vector<AnswerLink>& links);

// The most an answer may hold: beyond them a page is too large to be read
// (or kept) sensibly.
struct AnswerBounds {
  std::size_t maxLinks = 10000;
  std::size_t maxBytes = std::size_t{8} << 20;
};

// AnswerPage, or nothing when `links` are more than `bounds.maxLinks` or the
// page would be longer than `bounds.maxBytes`; writing stops as soon as a
// bound is passed.
std::optional<std::string> BoundedAnswerPage(std::string_view utf8Title, const std::vector<AnswerLink>& links,
                                             const AnswerBounds& bounds);

// A page without links whose title says why: `utf8Reason`, then, when given,
// "：" and `detail` (the extractor's one-line error, UTF-8).
std::string FailurePage(std::string_view utf8Reason, std::string_view detail = {});

// The title as it stands in the page, in GBK: a double quote becomes "'", a
// backslash "/", a line break or other control character a blank, and "<",
// ">" and "&" are written as the script escapes "\x3C", "\x3E" and "\x26"
// (which the program reads back, see address_rows.h), so that the title can
// neither end the script nor start markup; at most 300 characters;
// characters GBK lacks (and invalid UTF-8) become "?".
std::string AnswerTitle(std::string_view utf8Title);

// The link as it stands in the page: bytes that may not stand in an address
// or would end the link (blank, control bytes, " < > \ ^ ` { | }, and every
// byte of 0x80 or more) as "%XX"; everything else, "%" and "&" included, as
// it is.
std::string AnswerHref(std::string_view url);

// The data-note attribute of a link whose note is `utf8Note`: its GBK bytes
// encoded as link_note.h says; line breaks become blanks, characters GBK
// lacks "?"; empty for an empty note, and for one too long to keep.
std::string AnswerNote(std::string_view utf8Note);

// The value of the data-headers attribute: the lines "Name: value\n" in GBK,
// every byte outside A-Z a-z 0-9 - . _ ~ as "%XX" (upper case). Line breaks
// inside a name or value become blanks.
std::string AnswerHeaders(const HeaderFields& headers);
