#include "blur_line.hlsli"

[numthreads(kLines, 1, 1)]
void main(uint3 thread : SV_DispatchThreadID) { boxLine(thread, int2(0, 1), expandFirst(int2(0, 1)), false); }
