# Draws source pixels into the extent of a rotated picture. The quad's four
# vertices carry their corner number as the third position coordinate;
# corner k goes to fArPositions[k].xy (fractions of the target) and samples
# texBG at fArPositions[k].zw (fractions of the source texture). The world
# matrix of the render-target scope maps target fractions to clip space.
parameter float4x4 WorldViewProjection : WorldViewProjection
parameter texture texBG
parameter float4 fArPositions[4]

sampler Source = texBG
  MinFilter = Linear
  MagFilter = Linear
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp

technique RenderRotated
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  VertexShader = PlaceCorner
  PixelShader = Sample

glsl PlaceCorner
in vec3 POSITION;
in vec2 TEXCOORD0;
out vec2 uv;
void main() {
  vec4 corner = fArPositions[int(POSITION.z + 0.5)];
  gl_Position = WorldViewProjection * vec4(corner.xy, 0.0, 1.0);
  uv = corner.zw;
}
endglsl

glsl Sample
in vec2 uv;
void main() {
  FragColor = texture(Source, uv);
}
endglsl
