Texture2D<float4> source : register(t0);
SamplerState sampler0 : register(s0);

float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target { return source.Sample(sampler0, uv); }
