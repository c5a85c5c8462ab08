#pragma once
#include <functional>
#include <mutex>
#include <thread>

namespace vt {

// Signals during a run. The first Ctrl-C asks to cancel the running test (through
// its cancel sequence); a second Ctrl-C, or a SIGTERM, SIGHUP or SIGPIPE (its output
// went to a reader that left) at any time, ends the shell at once: the child that runs
// is ended, the results of the finished tests are kept (the keeper writes them), the
// scratch directory of the machine and the files the running test made on its drives
// are removed, and the shell exits with status 128 + the signal's number.
class RunGuard {
 public:
  RunGuard();
  ~RunGuard();
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

  // Whether the user asked to cancel the running test.
  bool CancelRequested() const;
  // A new test starts: an earlier cancel request is spent, and its next Ctrl-C is a
  // first one again.
  void StartTest();

  // While the returned scope lives, `keep` is called on the guard's own thread when
  // the shell is ended, with mutex() held; the run holds mutex() while it changes
  // what the keeper reads.
  class KeeperScope {
   public:
    explicit KeeperScope(RunGuard& guard) : guard_(guard) {}
    ~KeeperScope() { guard_.SetResultKeeper(nullptr); }
    KeeperScope(const KeeperScope&) = delete;
    KeeperScope& operator=(const KeeperScope&) = delete;

   private:
    RunGuard& guard_;
  };
  [[nodiscard]] KeeperScope KeepResultsWith(std::function<void()> keep) {
    SetResultKeeper(std::move(keep));
    return KeeperScope(*this);
  }
  std::mutex& mutex() { return mutex_; }

 private:
  void SetResultKeeper(std::function<void()> keep);
  void Watch();
  [[noreturn]] void EndShell(int signal);

  std::mutex mutex_;
  std::function<void()> keep_;
  std::thread watcher_;
};

}  // namespace vt
