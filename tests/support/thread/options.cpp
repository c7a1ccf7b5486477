// Linked into every test program of the thread-sanitizer build: the
// checker's options, built in rather than given through the environment,
// where CTest's test discovery would split them from the render path that
// the copies of the tests on the GPU path set.
extern "C" const char* __tsan_default_options() { return TAVREN_TSAN_OPTIONS; }
