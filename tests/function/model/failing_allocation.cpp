#include "failing_allocation.hpp"

#include <cerrno>
#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_THREAD__)

// The replacement malloc forwards to whichever allocator it displaces: the
// sanitizer's when one is linked in (it defines __interceptor_malloc), glibc's
// otherwise. Memory therefore still comes from, and goes back to, the
// allocator that free() belongs to.
extern "C" void* __libc_malloc(std::size_t size) noexcept;
extern "C" void* __interceptor_malloc(std::size_t size) noexcept __attribute__((weak));

namespace {

// Per thread and trivially initialised: safe to read from malloc at any time,
// including before main and while the thread is being torn down.
thread_local long allocations_before_failure = -1;  // -1: disarmed
thread_local bool failure_fired = false;

bool this_allocation_fails() {
  if (allocations_before_failure < 0) return false;
  if (allocations_before_failure-- > 0) return false;
  failure_fired = true;  // the counter is now -1: disarmed again
  return true;
}

void* allocate_or_throw(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

extern "C" void* malloc(std::size_t size) noexcept {
  if (this_allocation_fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __interceptor_malloc ? __interceptor_malloc(size) : __libc_malloc(size);
}

// Only the plain forms are replaced; the over-aligned forms keep the runtime's
// own pair, which never meets these.
void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate_or_throw(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate_or_throw(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#else

namespace {
thread_local long allocations_before_failure = -1;
thread_local bool failure_fired = false;
}  // namespace

#endif

namespace velmaris_test {

FailingAllocation::FailingAllocation(long index) {
  failure_fired = false;
  allocations_before_failure = index;
}

FailingAllocation::~FailingAllocation() { allocations_before_failure = -1; }

bool FailingAllocation::fired() const { return failure_fired; }

}  // namespace velmaris_test
