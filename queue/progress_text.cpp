/*
 * Formats byte counts, durations and speeds as short text, giving "?" for negative input.
 */
#include "queue/progress_text.h"

#include <cstdio>

std::string SizeText(double bytes) {
  if (bytes < 0) return "?";
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  // Units stop at TiB; 1536 divides once to 1.5 KiB, while plain bytes print without decimals.
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

std::string DurationText(double seconds) {
  if (seconds < 0) return "?";
  // Rounds to the nearest second (7.4 gives 7, "0:07"); hours appear only from 3600 on.
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

std::string SpeedText(double bytesPerSecond) { return SizeText(bytesPerSecond) + "/s"; }
