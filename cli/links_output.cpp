#include "cli/links_output.h"

#include "text/code_page.h"

std::string GbkToUtf8(std::string_view gbk) { return EncodeText(DecodeText(gbk, kGbkCodePage), kUtf8CodePage); }

std::string TsvField(std::string_view utf8) {
  std::string field;
  field.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '\\': field += "\\\\"; break;
      case '\t': field += "\\t"; break;
      case '\n': field += "\\n"; break;
      case '\r': field += "\\r"; break;
      default: field += c;
    }
  }
  return field;
}

std::string JsonString(std::string_view utf8) {
  std::string quoted = "\"";
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

bool WriteRows(std::FILE* out, const PageRows& page, bool json) {
  std::string text;
  if (!json) {
    for (const AddressRow& row : page.rows) {
      text += TsvField(row.id) + "\t" + TsvField(GbkToUtf8(row.title)) + "\t" + TsvField(GbkToUtf8(row.address)) +
              "\n";
    }
  } else {
    text = "[";
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
      const AddressRow& row = page.rows[i];
      text += (i == 0 ? "\n  {\"id\": " : ",\n  {\"id\": ") + row.id + ", \"title\": " +
              JsonString(GbkToUtf8(row.title)) + ", \"address\": " + JsonString(GbkToUtf8(row.address)) + "}";
    }
    text += page.rows.empty() ? "]\n" : "\n]\n";
  }
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}
