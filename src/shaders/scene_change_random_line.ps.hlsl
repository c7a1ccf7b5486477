// The random lines of a scene change: each line (rows, or columns when
// divideX is set) has a value of the shuffled ramp table; the lines whose
// value is below the progress are gone and the target keeps its colour.
cbuffer Constant : register(b0) {
  float ratio;
  int divideX;
  int divideY;
};
Texture2D<float4> source : register(t0);
Texture2D<float> ramp : register(t1);

float4 main(float4 position : SV_Position) : SV_Target {
  int2 size;
  source.GetDimensions(size.x, size.y);
  const int2 p = int2(position.xy);
  const int lineIndex = p.x * divideX / size.x + p.y * divideY / size.y;
  if (ramp.Load(int3(lineIndex % 256, lineIndex / 256, 0)) < ratio) discard;
  return source.Load(int3(p, 0));
}
