#include "light.hlsli"

float4 main(float4 position : SV_Position) : SV_Target { return boxSum(position, int2(1, 0), first) * divive; }
