// Progress figures as people read them: sizes, speeds, times left.
#pragma once

#include <string>

// "0 B", "512 B", "1.5 KiB", "3.0 MiB", "1.2 GiB"; negative gives "?".
std::string SizeText(double bytes);

// "0:07", "12:34", "1:02:03"; negative gives "?".
std::string DurationText(double seconds);

// "3.0 MiB/s"; 0 gives "0 B/s".
std::string SpeedText(double bytesPerSecond);
