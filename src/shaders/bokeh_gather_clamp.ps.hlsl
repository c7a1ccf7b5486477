#include "bokeh.hlsli"

float4 main(float4 position : SV_Position) : SV_Target { return directGather(position, true); }
