// Linked into every test program of the address-sanitizer build.
//
// The Vulkan loader unloads the driver with the last instance. What the
// driver keeps in its static data then looks leaked to the leak checker at
// exit, and the frames of those allocations belong to no module any more,
// so no suppression can name them. The test programs keep the driver
// loaded; what it still leaks is suppressed by lsan_suppressions.txt.
//
// The undefined-behaviour checker reports and goes on by default, so a
// report would pass unseen: here it ends the program, which fails the test.
//
// The leak checker's options are built in rather than given through the
// environment: CTest's test discovery splits an environment of two entries
// into stray words, and the copies of the tests on the GPU path need one
// entry of their own.
#include <dlfcn.h>

namespace {

[[maybe_unused]] void* const kKeptDriver = dlopen("libvulkan_lvp.so", RTLD_LAZY | RTLD_NODELETE);

}  // namespace

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
extern "C" const char* __lsan_default_options() { return TAVREN_LSAN_OPTIONS; }
