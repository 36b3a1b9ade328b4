/*
 * WaveClient shares one library handle and one resolved path among its three entry points. Entry
 * caches each entry point in its own slot on first use. Failure messages are built in GBK from
 * fixed prefixes, the path, and the loader's reason when it gives one. Wave() builds the program's
 * single client at its first call.
 */
#include "app/ripple_client/ripple_client.h"

#include <dlfcn.h>

#include <cstdlib>

#include "app/ripple_client/wave_install.h"
#include "platform/ui_services.h"
#include "ripple/wave_api.h"
#include "text/code_page.h"

namespace {

// The message prefixes are converted to GBK once, at static initialization.
const Text kCannotLoadLibrary = Utf8ToGbk("无法载入动态链接库：");
const Text kInLibrary = Utf8ToGbk("在动态链接库 ");
const Text kNoSuchFunction = Utf8ToGbk(" 中找不到函数：");
const Text kErrorCaption = Utf8ToGbk("错误");

// The loader's own explanation, on a line of its own; empty when it has none.
Text LoaderReason() {
  // dlerror also clears the loader's error, so one reason is reported only once.
  const char* reason = dlerror();
  return reason == nullptr ? Text() : "\r\n" + Utf8ToAnsi(reason);
}

}  // namespace

WaveClient::WaveClient(std::function<Path()> libraryPath, FailureHandler onFailure)
    : libraryPath_(std::move(libraryPath)), onFailure_(std::move(onFailure)) {}

void* WaveClient::Entry(const char* name, void*& slot) {
  // Once found, an entry point is returned without touching the loader again.
  if (slot != nullptr) return slot;
  if (library_ == nullptr) {
    // The path is asked only while empty. After a failed dlopen, library_ stays null, so the next
    // call tries dlopen again on the same path without asking for it.
    if (loadedPath_.empty()) loadedPath_ = libraryPath_();
    // RTLD_NOW makes unresolved symbols fail at load time rather than at a later call.
    library_ = dlopen(loadedPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
      onFailure_(Text(kCannotLoadLibrary) + Utf8ToAnsi(loadedPath_) + LoaderReason());
      return nullptr;
    }
  }
  // Clears any earlier error, so the reason given after dlsym is dlsym's own.
  dlerror();
  slot = dlsym(library_, name);
  // A slot that stays null is looked up again at the next call, which reports the failure again.
  if (slot == nullptr) {
    onFailure_(Text(kInLibrary) + Utf8ToAnsi(loadedPath_) + Text(kNoSuchFunction) + name + LoaderReason());
  }
  return slot;
}

std::int32_t WaveClient::WaveInit(QWidget* window, const char* picturePath) {
  void* entry = Entry("E_WaveInit", waveInit_);
  return entry == nullptr ? 0 : reinterpret_cast<WaveInitEntry>(entry)(window, picturePath);
}

void WaveClient::WaveDropStone(std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t weight) {
  void* entry = Entry("E_WaveDropStone", waveDropStone_);
  if (entry != nullptr) reinterpret_cast<WaveDropStoneEntry>(entry)(x, y, size, weight);
}

void WaveClient::AutoEffects(std::int32_t mode, std::int32_t param1, std::int32_t param2, std::int32_t param3) {
  void* entry = Entry("E_AutoEffects", autoEffects_);
  if (entry != nullptr) reinterpret_cast<AutoEffectsEntry>(entry)(mode, param1, param2, param3);
}

// ShowMessage comes first, so the box is seen before exit(1) ends the program.
void EndProgramForMissingLibrary(const Text& gbkMessage) {
  ShowMessage(gbkMessage, kErrorStyle, kErrorCaption);
  std::exit(1);
}

WaveClient& Wave() {
  // Passing WaveLibraryPath defers working out the path to the first call of an entry point.
  static WaveClient client(WaveLibraryPath, EndProgramForMissingLibrary);
  return client;
}
