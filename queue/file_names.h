// File names for downloaded parts: "TITLE - 01.ext", safe for the file system
// and never the name of a file that already exists.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "text/text.h"

// The extension used when neither the address nor the answer names one.
inline constexpr std::string_view kDefaultExtension = ".mp4";

// Longest name PartFileName and FreeFileName give, in bytes. It leaves room
// below the file system's 255 for the " (NN)" of a free name and for the
// ".part" of the temporary name beside it.
inline constexpr std::size_t kLongestPartName = 255 - 24;

// The extension (".mp4", lower case) of the last path segment of `address`,
// query and fragment left out: 1 to 5 letters or digits after its last ".".
// Empty when it has none.
std::string ExtensionOfAddress(std::string_view address);

// The extension for a Content-Type value ("video/mp4; x=y" gives ".mp4");
// empty for a type that names no known audio or video format.
std::string ExtensionOfType(std::string_view contentType);

// "TITLE - NN.ext" in UTF-8 from a GBK title (characters that do not convert
// become U+FFFD), NN the part number with at least two digits. The extension
// is the address's, else the Content-Type's, else kDefaultExtension. The
// title loses "/", control bytes and its leading dots and spaces; an empty
// title gives "NN.ext"; a long one is cut on a character boundary so that the
// whole name holds at most kLongestPartName bytes.
std::string PartFileName(std::string_view gbkTitle, int partNumber, std::string_view address,
                         std::string_view contentType = {});

// `name` made safe on its own: what PartFileName does to the title, applied
// to a whole name, with its extension kept when it must be cut. Never empty,
// ".", or "..": those become "_".
std::string SafeFileName(std::string_view name);

// `directory` (ending in "/") joined with `name`, or with "STEM (2).ext",
// "STEM (3).ext", ... : the first for which `taken` is false. `taken`
// defaults to "a file of that name exists".
Path FreeFileName(const Path& directory, std::string_view name,
                  const std::function<bool(const Path&)>& taken = {});
