// Merges two small files through the program's own merge command (the
// destination the program chooses, the merge window, its message), from
// wherever this executable lies. Run from a folder it cannot write to, with
// $HOME pointing at a folder with Videos/, the merged file must land in
// Videos/ and the message must name its full path. Exit code 0 when both
// hold, 1 otherwise; says what it saw.
#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/merge_window/merge_command.h"
#include "app/shell/qt_ui_services.h"

namespace {

std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const char* home = std::getenv("HOME");
  const char* parts = std::getenv("POLVANE_PARTS");  // a writable folder for the two inputs
  if (home == nullptr || parts == nullptr) {
    std::fprintf(stderr, "read_only_merge_check: needs HOME and POLVANE_PARTS\n");
    return 1;
  }
  QApplication application(argc, argv);
  QtUiServices services;
  QString message;
  services.SetMessageHook([&](const QString& text, const QString&, int) { message = text; });
  InstallUiServices(&services);

  const std::string first = std::string(parts) + "/part1.mp4";
  const std::string second = std::string(parts) + "/part2.mp4";
  std::ofstream(first, std::ios::binary) << "first-";
  std::ofstream(second, std::ios::binary) << "second";

  int result = 0;
  {
    MergeCommand command;
    command.Open();
    MergeWindow* window = command.window();
    window->AddDroppedFiles({first, second});
    window->MergeFiles();
    while (window->Merging()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // "合并后的视频.mp4" in the user's videos folder.
    const std::string expected = std::string(home) + "/Videos/\xE5\x90\x88\xE5\xB9\xB6\xE5\x90\x8E\xE7\x9A\x84\xE8\xA7\x86\xE9\xA2\x91.mp4";
    const QString expectedMessage =
        QStringLiteral("已经合并视频到【") + QFile::decodeName(expected.c_str()) + QStringLiteral("】");
    std::printf("read_only_merge_check: message: %s\n", message.toUtf8().constData());
    if (Content(expected) != "first-second") {
      std::fprintf(stderr, "read_only_merge_check: %s does not hold the merged parts\n", expected.c_str());
      result = 1;
    }
    if (message != expectedMessage) {
      std::fprintf(stderr, "read_only_merge_check: expected the message %s\n", expectedMessage.toUtf8().constData());
      result = 1;
    }
  }
  InstallUiServices(nullptr);
  return result;
}
