#include "shrink.hlsli"

float4 main(float4 position : SV_Position) : SV_Target { return shrink(position, int2(1, 0)); }
