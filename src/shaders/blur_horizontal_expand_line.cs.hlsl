#include "blur_line.hlsli"

[numthreads(1, kLines, 1)]
void main(uint3 thread : SV_DispatchThreadID) { boxLine(thread, int2(1, 0), expandFirst(int2(1, 0)), false); }
