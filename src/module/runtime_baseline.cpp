// What keeps the module's needs of the C and C++ run-time libraries at those
// of asset_asrl 0.5.1's own extension (glibc 2.29, GLIBCXX 3.4.26, CXXABI
// 1.3.11), so that any system that runs asset_asrl runs the module. The
// headers of GCC 11 and later, built against glibc 2.34, make inline code
// reach for newer entry points; each is defined here in terms of an older
// one. The module's export map keeps every one of them local, so nothing
// outside the module ever binds to them.
//
// This unit is never built for link-time optimisation: a .symver directive
// renames the references of the object file it is assembled into.

#include <exception>
#include <new>

#include <pthread.h>
#include <sys/single_threaded.h>

extern "C" {

// std::call_once (pybind11's once-only initialisations) calls pthread_once,
// whose default version moved to GLIBC_2.34 when libpthread joined libc; the
// GLIBC_2.2.5 one is the same function (in libpthread.so.0 before glibc
// 2.34, which the module therefore loads: src/module/CMakeLists.txt).
int libc_pthread_once(pthread_once_t*, void (*)(void)) __asm__("velmaris_libc_pthread_once");
__asm__(".symver velmaris_libc_pthread_once, pthread_once@GLIBC_2.2.5");

int pthread_once(pthread_once_t* once, void (*init)(void)) {
  return libc_pthread_once(once, init);
}

// libstdc++'s reference counts (std::shared_ptr) skip their atomic
// instructions when glibc (2.32 and later) says the process has one thread.
// The module's own copy says it never has: the counts are always atomic.
char __libc_single_threaded = 0;

}  // extern "C"

// exception_ptr's copy constructor and destructor, out of line in every
// libstdc++ since CXXABI_1.3.3, do what its inline ones (GCC 11) ask of
// _M_addref and _M_release (CXXABI_1.3.13).
void library_copy_exception_ptr(void* to, const void* from) __asm__("velmaris_copy_exception_ptr");
void library_destroy_exception_ptr(void* self) __asm__("velmaris_destroy_exception_ptr");
__asm__(".symver velmaris_copy_exception_ptr, _ZNSt15__exception_ptr13exception_ptrC1ERKS0_@CXXABI_1.3.3");
__asm__(".symver velmaris_destroy_exception_ptr, _ZNSt15__exception_ptr13exception_ptrD1Ev@CXXABI_1.3.3");

namespace std {

// Thrown by std::allocator for an impossible size (GLIBCXX_3.4.29); the
// exception class itself dates from CXXABI_1.3.8.
void __throw_bad_array_new_length() { throw bad_array_new_length(); }

namespace __exception_ptr {

// A copy made by the library's constructor and never destroyed: one more owner.
void exception_ptr::_M_addref() noexcept {
  alignas(exception_ptr) unsigned char owner[sizeof(exception_ptr)];
  library_copy_exception_ptr(owner, this);
}

void exception_ptr::_M_release() noexcept { library_destroy_exception_ptr(this); }

}  // namespace __exception_ptr
}  // namespace std
