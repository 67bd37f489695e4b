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
# bInvertOnLense reverses the order of the views within each lens: view j
# of N, drawn at offset j * w inside the lens (w = lens width / N), lands
# at offset (N - 1 - j) * w instead. The lens starts fMoveSize.w before
# quad 0's rectangle (the lens shift of the tile, 0 when there is none), so
# the offset inside the lens is fScaleSizePos.z + fMoveSize.w, mirrored as
# lens width - quad width - offset.
#
# The "SwapVerticalAndHorizontal" techniques transpose: the source's x runs
# down the target and its y across it. The anaglyph techniques write one
# eye's channels only (red for the left eye, green and blue for the right),
# so the other eye's stay; the "BW" ones write the eye's luminance
# (0.299 R + 0.587 G + 0.114 B). The clip-quad techniques keep only the
# source points inside the quad of vClipQuad[0] (corner P0 and the two edge
# vectors) and vClipQuad[1] (P2 and its edge vectors).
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
  if (bInvertOnLense) {
    float lensStart = k * fMoveSize.x - fMoveSize.w;
    float offset = fScaleSizePos.z + fMoveSize.w;
    x = lensStart + (fMoveSize.x - fScaleSizePos.x - offset) + POSITION.x * fScaleSizePos.x;
  }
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
  vec2 p = uv / max(vSourceSizes.xy, vec2(1e-9));
  vec2 a = vClipQuad[0].xy, ab = vClipQuad[0].zw;
  vec2 c = vClipQuad[1].xy, cd = vClipQuad[1].zw;
  // The layer rectangle's corners P0, P1 = P0 + ab, P2, P3 = P2 + cd: the
  // point is inside when it lies on the inner side of all four edges.
  vec2 b = a + ab, d = c + cd;
  float s1 = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  float s2 = (d.x - b.x) * (p.y - b.y) - (d.y - b.y) * (p.x - b.x);
  float s3 = (c.x - d.x) * (p.y - d.y) - (c.y - d.y) * (p.x - d.x);
  float s4 = (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x);
  bool inside = (s1 >= 0.0 && s2 >= 0.0 && s3 >= 0.0 && s4 >= 0.0) ||
                (s1 <= 0.0 && s2 <= 0.0 && s3 <= 0.0 && s4 <= 0.0);
  if (!inside) discard;
  FragColor = texture(Linear, uv);
}
endglsl
