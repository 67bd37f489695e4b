# The stereoscope card: RenderBlack fills the quad black; RenderImage shows
# one eye's picture "tTexture" over it.
parameter float4x4 WorldViewProjection : WorldViewProjection
parameter texture tTexture

sampler Eye = tTexture
  MinFilter = Linear
  MagFilter = Linear
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp

technique RenderBlack
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  VertexShader = CardVS
  PixelShader = BlackPS

technique RenderImage
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = true
  SrcBlend = One
  DestBlend = InvSrcAlpha
  VertexShader = CardVS
  PixelShader = ImagePS

glsl CardVS
in vec3 POSITION;
in vec2 TEXCOORD0;
out vec2 uv;
void main() {
  gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
  uv = TEXCOORD0;
}
endglsl

glsl BlackPS
in vec2 uv;
void main() { FragColor = vec4(0.0, 0.0, 0.0, 1.0); }
endglsl

glsl ImagePS
in vec2 uv;
void main() { FragColor = texture(Eye, uv); }
endglsl
