// The choices of "登录信息来自", in order, with their captions and the names
// kept under kLoginSourceSetting: the main window's submenu and the settings
// dialog show the same list.
#pragma once

struct LoginSourceChoice {
  const char* label;   // UTF-8
  const char* source;  // the kept name
};

inline constexpr LoginSourceChoice kLoginSourceChoices[] = {
    {"Polvane 浏览器", "polvane"}, {"Firefox", "firefox"}, {"Chrome", "chrome"},
    {"Chromium", "chromium"},      {"Edge", "edge"},       {"不使用", "none"},
};
