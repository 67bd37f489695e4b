# The conversion engine's effect. Every draw is a run of view quads; quad k
# (its vertices carry k as the third position coordinate) is one lens:
#   target = fScaleSizePos.zw + corner * fScaleSizePos.xy, moved k target
#            steps (fMoveSize.x) along x;
#   source = fScaleSizeTex.zw + corner * fScaleSizeTex.xy, moved k source
#            steps (fMoveSize.y) along x.
# Rectangles are fractions of the target and of the source texture; the
# world matrix of the render-target scope maps target fractions to clip
# space with Direct3D's pixel centres.
#
# bInvertOnLense (set for horizontal lenses) moves no quad: the views
# follow each other across a lens in the same order for both lens
# orientations, and the transposes around the interlacing already turn the
# lenses down the page. Reversing them here would put view N - 1 - j where
# view j belongs.
#
# The "SwapVerticalAndHorizontal" techniques transpose: the source's x runs
# down the target and its y across it. The anaglyph techniques write one
# eye's channels only (red for the left eye, green and blue for the right),
# so the other eye's stay; the "BW" ones write the eye's luminance
# (0.299 R + 0.587 G + 0.114 B). The clip-quad techniques keep only the
# source points that fall inside the layer rectangle (see ClipQuad).
#
# CMYK runs draw every tile twice with these same techniques: they never
# convert colours, they only place and resample what the textures hold.
# The engine uploads the pictures already turned into inks by the
# framework's RgbToCmyk (framework/VlxPixelType.cpp), the one conversion
# the colour editor uses too; with R, G, B the picture's light (0..255):
#   K = min(255 - R, 255 - G, 255 - B)
#   C = (255 - R - K) * 255 / (255 - K), M and Y likewise from G and B
#       (integer division; black, K = 255, carries no C, M, Y)
# The CMY pass (pass kind 4) samples Y, M, C in the texel's B, G, R places,
# the K pass (pass kind 5) samples K in the R place with B and G 0. Anything
# added here that computes with colour must do so on those inks, or convert
# by exactly this formula, so that a CMYK page stays what RgbToCmyk makes.
parameter float4x4 WorldViewProjection : WorldViewProjection
parameter texture tTexture
parameter float4 fScaleSizePos = 1 1 0 0
parameter float4 fScaleSizeTex = 1 1 0 0
parameter float4 fMoveSize = 0 0 0 0
parameter bool bInvertOnLense = false
parameter float4 vSourceSizes = 0 0 0 0
parameter float4 vClipQuad[2]

sampler Linear = tTexture
  MinFilter = Linear
  MagFilter = Linear
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp
sampler Nearest = tTexture
  MinFilter = Point
  MagFilter = Point
  MipFilter = None
  AddressU = Clamp
  AddressV = Clamp

technique RenderNormal
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  VertexShader = PlaceQuad
  PixelShader = Copy

technique RenderNormalWithAlpha
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = true
  SrcBlend = SrcAlpha
  DestBlend = InvSrcAlpha
  SeparateAlphaBlendEnable = true
  SrcBlendAlpha = One
  DestBlendAlpha = InvSrcAlpha
  VertexShader = PlaceQuad
  PixelShader = Copy

technique RenderNormalNoOpacityInDest
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  ColorWriteEnable = 7
  VertexShader = PlaceQuad
  PixelShader = Copy

technique RenderSwapVerticalAndHorizontal
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  VertexShader = PlaceQuadSwapped
  PixelShader = Copy

technique RenderSwapVerticalAndHorizontalWithAlpha
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = true
  SrcBlend = SrcAlpha
  DestBlend = InvSrcAlpha
  SeparateAlphaBlendEnable = true
  SrcBlendAlpha = One
  DestBlendAlpha = InvSrcAlpha
  VertexShader = PlaceQuadSwapped
  PixelShader = Copy

technique RenderNearestIfFullOpacitySwapVerticalAndHorizontal
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  VertexShader = PlaceQuadSwapped
  PixelShader = NearestIfOpaque

technique RenderAnagliphLeftColor
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  ColorWriteEnable = 9
  VertexShader = PlaceQuad
  PixelShader = Copy

technique RenderAnagliphLeftBW
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  ColorWriteEnable = 9
  VertexShader = PlaceQuad
  PixelShader = Luminance

technique RenderAnagliphRightColor
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  ColorWriteEnable = 14
  VertexShader = PlaceQuad
  PixelShader = Copy

technique RenderAnagliphRightBW
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  ColorWriteEnable = 14
  VertexShader = PlaceQuad
  PixelShader = Luminance

technique RenderClipQuadAlpha
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = false
  VertexShader = PlaceQuad
  PixelShader = ClipQuad

technique RenderClipQuadAlphaWithAlphaBlend
pass P0
  CullMode = None
  ZEnable = false
  AlphaBlendEnable = true
  SrcBlend = SrcAlpha
  DestBlend = InvSrcAlpha
  SeparateAlphaBlendEnable = true
  SrcBlendAlpha = One
  DestBlendAlpha = InvSrcAlpha
  VertexShader = PlaceQuad
  PixelShader = ClipQuad

glsl PlaceQuad
in vec3 POSITION;
out vec2 uv;
void main() {
  float k = POSITION.z;
  float x = fScaleSizePos.z + POSITION.x * fScaleSizePos.x + k * fMoveSize.x;
  float y = fScaleSizePos.w + POSITION.y * fScaleSizePos.y;
  gl_Position = WorldViewProjection * vec4(x, y, 0.0, 1.0);
  uv = vec2(fScaleSizeTex.z + POSITION.x * fScaleSizeTex.x + k * fMoveSize.y,
            fScaleSizeTex.w + POSITION.y * fScaleSizeTex.y);
}
endglsl

glsl PlaceQuadSwapped
in vec3 POSITION;
out vec2 uv;
void main() {
  float k = POSITION.z;
  float x = fScaleSizePos.z + POSITION.y * fScaleSizePos.x;
  float y = fScaleSizePos.w + POSITION.x * fScaleSizePos.y + k * fMoveSize.x;
  gl_Position = WorldViewProjection * vec4(x, y, 0.0, 1.0);
  uv = vec2(fScaleSizeTex.z + POSITION.x * fScaleSizeTex.x + k * fMoveSize.y,
            fScaleSizeTex.w + POSITION.y * fScaleSizeTex.y);
}
endglsl

glsl Copy
in vec2 uv;
void main() {
  FragColor = texture(Linear, uv);
}
endglsl

glsl NearestIfOpaque
in vec2 uv;
void main() {
  vec4 nearest = texture(Nearest, uv);
  FragColor = nearest.a >= 1.0 ? nearest : texture(Linear, uv);
}
endglsl

glsl Luminance
in vec2 uv;
void main() {
  vec4 c = texture(Linear, uv);
  float l = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  FragColor = vec4(l, l, l, c.a);
}
endglsl

glsl ClipQuad
in vec2 uv;
void main() {
  // The layer rectangle is the unit square of layer coordinates. The
  // window's top edge runs from vClipQuad[0].xy by vClipQuad[0].zw per
  // texture fraction across, its bottom edge from vClipQuad[1].xy by
  // vClipQuad[1].zw; down the window the two edges are interpolated
  // (vSourceSizes.z: rectangle heights per texture fraction down).
  vec2 top = vClipQuad[0].xy + uv.x * vClipQuad[0].zw;
  vec2 bottom = vClipQuad[1].xy + uv.x * vClipQuad[1].zw;
  vec2 p = mix(top, bottom, uv.y * vSourceSizes.z);
  if (p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0) discard;
  FragColor = texture(Linear, uv);
}
endglsl
