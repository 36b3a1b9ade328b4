/*
 * Runs the extractor update check on a background thread whenever a day has passed since the last
 * check. Start launches Run, which holds mutex_ while it decides. On each pass Run marks the
 * check, updates without the lock, logs the outcome, calls the updated callback after an install,
 * then runs the optional also_ hook, and waits up to an hour. RequestStop sets stop_ and wakes the
 * wait, and Stop, which the destructor also calls, joins the thread.
 */
#include "extractor/daily_update.h"

#include <cstdlib>
#include <string>

namespace {

constexpr auto kDay = std::chrono::hours(24);
constexpr auto kLookEvery = std::chrono::hours(1);

}  // namespace

bool UpdateDue(std::optional<std::chrono::system_clock::time_point> lastCheck,
               std::chrono::system_clock::time_point now) {
  if (!lastCheck) return true;
  // A last check more than a day in the future, as after the clock is set back, also counts as
  // due, so updates cannot stall.
  return now - *lastCheck >= kDay || *lastCheck - now > kDay;
}

bool UpdatesOffByEnvironment() {
  const char* value = std::getenv("POLVANE_EXTRACTOR_UPDATES");
  if (value == nullptr) return false;
  const std::string setting(value);
  // Any other value, including an empty one, leaves updates on.
  return setting == "off" || setting == "no" || setting == "0" || setting == "false";
}

DailyUpdate::DailyUpdate(ExtractorStore& store, UpdateSettings settings, std::FILE* log,
                         std::function<void()> updated)
    : store_(store), settings_(std::move(settings)), log_(log), updated_(std::move(updated)) {}

DailyUpdate::~DailyUpdate() { Stop(); }

void DailyUpdate::Start() {
  // Calling Start again while the thread is joinable does nothing.
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void DailyUpdate::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
}

void DailyUpdate::Stop() {
  RequestStop();
  if (thread_.joinable()) thread_.join();
}

void DailyUpdate::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (UpdateDue(store_.LastCheck(), std::chrono::system_clock::now())) {
      // The lock is released for the update so that RequestStop can set stop_ meanwhile; stop_ is
      // passed in so the update can end early.
      lock.unlock();
      ++started_;
      // Marking before updating means that a failed or stopped update still waits a day before the
      // next try.
      store_.MarkChecked();
      const UpdateResult result = UpdateOwnExtractor(store_, settings_, {}, &stop_);
      if (log_ != nullptr && result.status != UpdateStatus::kStopped) {
        if (result.status == UpdateStatus::kUpdated) {
          std::fprintf(log_, "polvane-service: installed the extractor %s in %s\n", result.version.c_str(),
                       store_.folder().c_str());
        } else if (result.status != UpdateStatus::kCurrent) {
          std::fprintf(log_, "polvane-service: the extractor was not updated (%s): %s\n",
                       UpdateStatusName(result.status), result.why.c_str());
        }
      }
      if (result.status == UpdateStatus::kUpdated && updated_) updated_();
      lock.lock();
    }
    if (also_ && !stop_) {
      lock.unlock();
      also_(stop_);
      lock.lock();
    }
    // The predicate ends the wait at once when stop_ is set, including when it was set before the
    // wait began.
    wake_.wait_for(lock, kLookEvery, [this] { return stop_.load(); });
  }
}
