// A parsing service for the tests of the real program: FakeService on a free
// port of 127.0.0.1, answering every query with a page titled "Address test"
// that holds three links. Prints the port on the first line, then each query
// as it arrives; runs until it is killed.
#include <unistd.h>

#include <cstdio>

#include "analysis/fake_service.h"
#include "analysis/test_answer_page.h"

int main() {
  FakeService service;
  if (service.port() == 0) {
    std::fprintf(stderr, "address_test_service: cannot listen on 127.0.0.1\n");
    return 1;
  }
  service.SetPage(AnswerPage("Address test", {{"http://127.0.0.1:9/part1.mp4", ""},
                                              {"http://127.0.0.1:9/part2.mp4", ""},
                                              {"http://127.0.0.1:9/part3.mp4", ""}}));
  std::printf("%d\n", service.port());
  std::fflush(stdout);
  std::size_t told = 0;
  for (;;) {
    const std::vector<std::string> targets = service.targets();
    for (; told < targets.size(); ++told) std::printf("asked %s\n", targets[told].c_str());
    std::fflush(stdout);
    ::usleep(50 * 1000);
  }
}
