// The slices of a scene change: rows of the source move sideways by the
// offset, even rows right and odd rows left; then columns move up and down
// the same way. Where the source falls outside, the target keeps its
// colour.
cbuffer Constant : register(b0) {
  int offsetX;
  int offsetY;
  int divide;
};
Texture2D<float4> source : register(t0);

float4 main(float4 position : SV_Position) : SV_Target {
  int2 size;
  source.GetDimensions(size.x, size.y);
  const int2 p = int2(position.xy);
  const int row = p.y * divide / size.y;
  const int x = (row % 2 == 0) ? p.x - offsetX : p.x + offsetX;
  const int column = x * divide / size.x;
  const int y = (column % 2 == 0) ? p.y - offsetY : p.y + offsetY;
  if (x < 0 || y < 0 || x >= size.x || y >= size.y) discard;
  return source.Load(int3(x, y, 0));
}
