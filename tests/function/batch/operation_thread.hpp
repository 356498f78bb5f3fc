#pragma once
// Runs one batch operation on its own thread, so that the test thread can hold
// column mutexes meanwhile and watch whether the operation needs them.
//
// Nothing here waits without a deadline. A test that finds the operation
// still running releases its mutexes, which lets an operation that wrongly
// waits for one of them finish; only an operation that never ends (a thread
// taking a mutex it already holds) ends the test program, with a message.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace velmaris_test {

class OperationThread {
 public:
  explicit OperationThread(std::function<void()> operation)
      : thread_([this, op = std::move(operation)] {
          try {
            op();
          } catch (...) {
            error_ = std::current_exception();
          }
          done_.store(true, std::memory_order_release);
        }) {}

  OperationThread(const OperationThread&) = delete;
  OperationThread& operator=(const OperationThread&) = delete;

  ~OperationThread() {
    if (thread_.joinable()) join_or_exit();
  }

  bool done() const { return done_.load(std::memory_order_acquire); }

  // True once the operation has returned; false if `limit` passed first.
  bool finishes_within(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Polls `condition` until it holds; false if `limit` passed first.
  template <class Condition>
  static bool eventually(Condition condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Call after releasing every mutex the test holds. Rethrows what the
  // operation threw.
  void join() {
    join_or_exit();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  void join_or_exit() {
    if (!finishes_within(std::chrono::seconds(20))) {
      std::fputs("batch operation never finished: a column mutex taken twice at once?\n",
                 stderr);
      std::_Exit(3);
    }
    thread_.join();
  }

  std::atomic<bool> done_{false};
  std::exception_ptr error_;
  std::thread thread_;  // last: starts once the members above exist
};

// Long enough for one small batch even under a sanitizer; a correct operation
// returns well within it, and waiting ends as soon as it does.
inline constexpr std::chrono::milliseconds generous_limit{10000};

// Short: used only where the operation is expected to be waiting for a mutex
// the test holds, so a correct operation makes the test wait this long.
inline constexpr std::chrono::milliseconds blocked_check{100};

// Locks mutexes for the duration of a scope, releasable early.
class HeldMutexes {
 public:
  HeldMutexes() = default;
  HeldMutexes(const HeldMutexes&) = delete;
  HeldMutexes& operator=(const HeldMutexes&) = delete;
  ~HeldMutexes() { release(); }

  void hold(std::mutex& m) {
    m.lock();
    held_.push_back(&m);
  }
  void release() {
    for (std::mutex* m : held_) m->unlock();
    held_.clear();
  }

 private:
  std::vector<std::mutex*> held_;
};

}  // namespace velmaris_test
