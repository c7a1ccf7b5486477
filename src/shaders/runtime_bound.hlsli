// Loop bounds and branch choices read from the constants go through here.
// The software device builds a shader again at each draw whose constants
// bound one of its loops or pick one of its branches, and keeps every build
// (about a megabyte a draw); tied to an image's size, the value is known
// only as the shader runs. Its bits pass unchanged.
#ifndef RUNTIME_BOUND_HLSLI
#define RUNTIME_BOUND_HLSLI
int runtimeBound(int value, int2 size) { return value + min(size.x, 0); }
float2 runtimeBound(float2 value, int2 size) { return asfloat(asint(value) + min(size.x, 0)); }
#endif
