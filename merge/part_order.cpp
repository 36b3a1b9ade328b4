#include "merge/part_order.h"

#include <algorithm>
#include <numeric>

#include "platform/paths.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when the digit string `a` stands for a smaller number than `b`; both
// are without leading zeros.
bool NumberLess(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

std::optional<std::string> LastNumberInName(std::string_view path) {
  const Path fileName = NameOf(Path(path));
  std::string_view name = fileName;
  const std::size_t dot = name.rfind('.');
  // A name that is all extension (".5") keeps it: it is the name.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::size_t end = name.size();
  while (end > 0 && !IsDigit(name[end - 1])) --end;
  if (end == 0) return std::nullopt;
  std::size_t begin = end;
  while (begin > 0 && IsDigit(name[begin - 1])) --begin;
  while (begin + 1 < end && name[begin] == '0') ++begin;
  return std::string(name.substr(begin, end - begin));
}

std::vector<std::size_t> PartNumberOrder(std::span<const Path> paths) {
  std::vector<std::optional<std::string>> numbers;
  numbers.reserve(paths.size());
  for (const Path& path : paths) numbers.push_back(LastNumberInName(path));
  std::vector<std::size_t> order(paths.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&numbers](std::size_t a, std::size_t b) {
    const auto& x = numbers[a];
    const auto& y = numbers[b];
    if (!x.has_value() || !y.has_value()) return x.has_value() && !y.has_value();
    return NumberLess(*x, *y);
  });
  return order;
}
