# A texture repeated over the unit quad: the checker behind transparent
# layers (fScaleTexture squares across and down), the white page, or a
# result's preview (fScaleTexture the used part of its texture).
parameter float4x4 WorldViewProjection : WorldViewProjection
parameter texture texBG
parameter float4 fScaleTexture = 1 1 0 0

sampler Background = texBG
  MinFilter = Point
  MagFilter = Point
  MipFilter = None
  AddressU = Wrap
  AddressV = Wrap

technique RenderScene
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = true
  SrcBlend = SrcAlpha
  DestBlend = InvSrcAlpha
  VertexShader = BackgroundVS
  PixelShader = BackgroundPS

glsl BackgroundVS
in vec3 POSITION;
in vec2 TEXCOORD0;
out vec2 uv;
void main() {
  gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
  uv = TEXCOORD0 * fScaleTexture.xy;
}
endglsl

glsl BackgroundPS
in vec2 uv;
void main() { FragColor = texture(Background, uv); }
endglsl
