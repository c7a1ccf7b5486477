// The position-only full-target quad: clip-space positions as they are.
float4 main(float4 position : POSITION) : SV_Position { return position; }
