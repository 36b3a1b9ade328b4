// What the list menu's copy commands put on the clipboard, in GBK.
#pragma once

#include <vector>

#include "analysis/address_rows.h"
#include "text/text.h"

// The text "复制全部地址" puts on the clipboard: every row's address, one a
// line (GBK, as found).
Text AllAddresses(const std::vector<AddressRow>& rows);

// The text "复制为 curl 命令" puts on the clipboard for a row (GBK; characters
// GBK lacks become "?").
Text CurlCommandText(const AddressRow& row);

// The text "复制为 ffmpeg 命令" puts on the clipboard for the row at `index`
// of `rows`: the ffmpeg command that copies its video (with the other rows of
// its group: picture and sound) into one file (GBK; characters GBK lacks
// become "?"). Empty for an index out of range.
Text FfmpegCommandText(const std::vector<AddressRow>& rows, std::size_t index);
