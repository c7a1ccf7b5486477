// Loop bounds read from the constants go through here. The software device
// builds a shader again at each draw whose constants bound one of its loops,
// and keeps every build (about a megabyte a draw); tied to an image's size,
// the bound is known only as the shader runs.
#ifndef RUNTIME_BOUND_HLSLI
#define RUNTIME_BOUND_HLSLI
int runtimeBound(int value, int2 size) { return value + min(size.x, 0); }
#endif
