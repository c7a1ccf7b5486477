// Colours a mask: its alpha times the colour.
cbuffer Constant : register(b0) { float4 color; };
Texture2D<float4> mask : register(t0);

float4 main(float4 position : SV_Position) : SV_Target { return mask.Load(int3(position.xy, 0)).a * color; }
