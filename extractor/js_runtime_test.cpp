#include "extractor/js_runtime.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(JsRuntime, CountsOnlySupportedVersions) {
  const struct {
    const char* name;
    std::string runtime;
    std::string output;
    std::string version;  // empty: not supported
  } cases[] = {
      {"deno 2", "deno", "deno 2.1.4 (stable, release, x86_64-unknown-linux-gnu)\nv8 13.0\ntypescript 5.6\n", "2.1.4"},
      {"deno 1", "deno", "deno 1.46.3 (stable, release, x86_64-unknown-linux-gnu)\n", ""},
      {"node 20", "node", "v20.20.2\n", "v20.20.2"},
      {"node 18, Debian 12's", "node", "v18.20.4\n", ""},
      {"bun", "bun", "1.1.38\n", "1.1.38"},
      {"an old bun", "bun", "1.0.30\n", ""},
      {"QuickJS", "quickjs", "QuickJS version 2024-01-13\nusage: qjs [options] [file [args]]\n", "2024-01-13"},
      {"an old QuickJS", "quickjs", "QuickJS version 2021-03-27\nusage: qjs\n", ""},
      {"QuickJS-ng", "quickjs", "QuickJS-ng version 0.10.1\nusage: qjs\n", "0.10.1"},
      {"garbage", "node", "command not found\n", ""},
      {"nothing", "deno", "", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::optional<JsRuntime> found = ReadJsRuntime(row.runtime, row.output);
    EXPECT_EQ(found.has_value(), !row.version.empty());
    if (found) {
      EXPECT_EQ(found->version, row.version);
    }
  }
}

TEST(JsRuntime, TakesTheFirstSupportedOneAndSaysHowToUseIt) {
  std::map<std::string, std::string> outputs = {{"node", "v18.20.4\n"}, {"bun", "1.1.38\n"}};
  const auto ask = [&outputs](const std::vector<std::string>& command) -> std::optional<std::string> {
    const auto found = outputs.find(command[0]);
    if (found == outputs.end()) return std::nullopt;
    return found->second;
  };
  std::optional<JsRuntime> found = FindJsRuntime(ask);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "bun");
  EXPECT_EQ(JsRuntimeArguments(*found), (std::vector<std::string>{"--js-runtimes", "bun"}));
  outputs["deno"] = "deno 2.0.0 (stable)\n";
  found = FindJsRuntime(ask);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "deno");
  EXPECT_TRUE(JsRuntimeArguments(*found).empty());
  outputs.clear();
  EXPECT_FALSE(FindJsRuntime(ask));
}

TEST(JsRuntime, IsNeededFromTheReleaseThatBroughtIt) {
  EXPECT_FALSE(NeedsJsRuntime("2023.03.04"));
  EXPECT_FALSE(NeedsJsRuntime("2025.10.22"));
  EXPECT_TRUE(NeedsJsRuntime("2025.11.12"));
  EXPECT_TRUE(NeedsJsRuntime("2026.01.31.123456"));
  EXPECT_FALSE(NeedsJsRuntime(""));
}

}  // namespace
