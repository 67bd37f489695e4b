# The colour editor's saturation and value square. The GUI effect lets the
# rasteriser blend its corner colours over two triangles, which shows a
# seam along the diagonal; here the pixel shader mixes the four corners
# bilinearly, so every row runs from white to the hue and fades evenly to
# black. Parameters as in GUI.fx: fPosScale maps the unit quad to clip
# space, fColorsArray holds top-left, top-right, bottom-left, bottom-right.
parameter float4 fPosScale = -1 1 2 -2
parameter float4 fColor = 1 1 1 1
parameter float4 fColorsArray[4]

technique RenderSceneDifferentColors
pass P0
  VertexShader = SquareVS
  PixelShader = BilinearPS

technique RenderScene
pass P0
  VertexShader = SquareVS
  PixelShader = OneColorPS

glsl SquareVS
in vec3 POSITION;
out vec2 vCorner;
void main() {
  gl_Position = vec4(fPosScale.xy + POSITION.xy * fPosScale.zw, 0.0, 1.0);
  vCorner = POSITION.xy;
}
endglsl

glsl OneColorPS
in vec2 vCorner;
void main() { FragColor = fColor; }
endglsl

glsl BilinearPS
in vec2 vCorner;
void main() {
  vec4 top = mix(fColorsArray[0], fColorsArray[1], vCorner.x);
  vec4 bottom = mix(fColorsArray[2], fColorsArray[3], vCorner.x);
  FragColor = mix(top, bottom, vCorner.y);
}
endglsl
