#include "blur.hlsli"

float4 main(float4 position : SV_Position) : SV_Target { return boxPixel(position, int2(0, 1), expandFirst(int2(0, 1)), false); }
