# A layer of the work area: the unit quad placed by the world, view and
# projection matrices, showing the texture rectangle fTex0 of texBG
# (u origin, u size, v origin, v size) blended with fTex1 of texBG1 turned
# by fTex1Dir: fOpacity of the first and fOpacityInv of the second. Texture
# coordinates outside 0..1 show nothing, so a surface smaller than its
# layer leaves the rest clear.
parameter float4x4 WorldViewProjection : WorldViewProjection
parameter texture texBG
parameter texture texBG1
parameter float fOpacity = 1
parameter float fOpacityInv = 0
parameter float4 fScaleTexture = 1 1 0 0
parameter float4 fTex0 = 0 1 0 1
parameter float4 fTex1 = 0 1 0 1
parameter float4x4 fTex1Dir

sampler First = texBG
  MinFilter = Linear
  MagFilter = Linear
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp

sampler Second = texBG1
  MinFilter = Linear
  MagFilter = Linear
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp

technique RenderSceneTwoTextures
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = true
  SrcBlend = SrcAlpha
  DestBlend = InvSrcAlpha
  SeparateAlphaBlendEnable = true
  SrcBlendAlpha = One
  DestBlendAlpha = InvSrcAlpha
  VertexShader = LayerVS
  PixelShader = LayerPS

# The 3D view: layers nearer the eye hide those behind.
technique RenderSceneTwoTexturesWithZBuffer
pass P0
  CullMode = None
  ZEnable = true
  ZWriteEnable = true
  ZFunc = LessEqual
  AlphaBlendEnable = true
  SrcBlend = SrcAlpha
  DestBlend = InvSrcAlpha
  AlphaTestEnable = true
  AlphaRef = 0
  AlphaFunc = Greater
  VertexShader = LayerVS
  PixelShader = LayerPS

glsl LayerVS
in vec3 POSITION;
in vec2 TEXCOORD0;
out vec2 uv0;
out vec2 uv1;
void main() {
  gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
  uv0 = (fTex0.xz + TEXCOORD0 * fTex0.yw) * fScaleTexture.xy;
  vec2 second = (fTex1.xz + TEXCOORD0 * fTex1.yw) * fScaleTexture.xy;
  // Row vectors, as the matrix is given: (u, v, 0, 1) x fTex1Dir.
  uv1 = (vec4(second, 0.0, 1.0) * fTex1Dir).xy;
}
endglsl

glsl LayerPS
in vec2 uv0;
in vec2 uv1;
float Inside(vec2 uv) {
  return (uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0) ? 1.0 : 0.0;
}
void main() {
  vec4 a = texture(First, uv0) * Inside(uv0);
  vec4 b = fOpacityInv > 0.0 ? texture(Second, uv1) * Inside(uv1) : vec4(0.0);
  FragColor = a * fOpacity + b * fOpacityInv;
}
endglsl
