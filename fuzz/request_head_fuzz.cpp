// Reads arbitrary bytes as the head of a request to the service, as its
// listener does: finding the head's end and reading it never fail on any
// input, and the listener's checks take whatever head was read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/request_head.h"
#include "service/request_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  const std::size_t end = HeadEnd(received);
  if (end != std::string_view::npos && end > received.size()) __builtin_trap();
  const std::optional<RequestHead> head = ReadRequestHead(end == std::string_view::npos ? received : received.substr(0, end));
  if (!head) return 0;
  if (head->target.empty() || head->target.front() != '/') __builtin_trap();
  const ListenerPolicy tcp{OwnHosts("127.0.0.1", 47615), "token"};
  const ListenerPolicy local{{}, ""};
  (void)CheckRequest(*head, tcp);
  (void)CheckRequest(*head, local);
  return 0;
}
