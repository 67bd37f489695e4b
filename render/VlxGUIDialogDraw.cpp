// How a dialog draws itself and offers drawing to its controls: one sprite
// batch per frame for every control's sprites and texts, clip planes at
// the dialog's edges, and rectangles through the GUI effect.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/d3dx9/D3dxFont.h"
#include "platform/d3dx9/D3dxSprite.h"
#include "platform/win32/ControlMap.h"
#include "platform/win32/ResultCodes.h"
#include "platform/win32/TextFormat.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIComboBox.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIEditBox.h"
#include "render/VlxGUIManager.h"
#include "render/VlxGUIScrollBar.h"

namespace {

constexpr std::uint32_t kTriangleStrip = 5;

// Both sizes become 0 when the video manager reports none; every caller treats a zero width or
// height as a reason not to draw.
void BackBufferSize(VlxBaseVideoManager* video, float* w, float* h) {
  std::uint32_t bw = 0, bh = 0;
  video->GetBackBufferSize(&bw, &bh);
  *w = static_cast<float>(bw);
  *h = static_cast<float>(bh);
}

// Draws the manager's unit quad with every pass of the effect's current
// technique; culling off for each pass when `noCulling`.
HRESULT DrawQuadPasses(VlxBaseVideoManager* video, IDirect3DDevice9* device, _VlxEffect* effect, bool noCulling) {
  // Each pass draws the same unit quad, which the vertex shader places through fPosScale. Two
  // triangles of a strip make the four-vertex rectangle.
  std::uint32_t passes = 0;
  HRESULT hr = effect->Begin(&passes, 0);
  if (FAILED(hr)) return hr;
  for (std::uint32_t p = 0; p < passes; ++p) {
    hr = effect->BeginPass(p);
    if (FAILED(hr)) break;
    // Set after BeginPass, because the pass applies its own render states and this must override
    // them.
    if (noCulling) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    hr = video->DrawPrimitive(kTriangleStrip, 0, 2);
    // EndPass is called even when the draw failed, and End runs once Begin has succeeded, so the
    // effect is never left inside a pass.
    effect->EndPass();
    if (FAILED(hr)) break;
  }
  effect->End();
  return hr;
}

}  // namespace

// Each plane keeps points where a*x + b*y + d >= 0. In pixel space the first row keeps x >= l. In
// clip space, pixel x maps to 2x/w - 1. For example, a dialog at x = 100 on an 800-pixel back
// buffer gives d = 1 - 200/800 = 0.75, which keeps clip x >= -0.75, the same pixel 100.
void VlxGUIDialog::SetClipPlanes(bool clipSpace) {
  if (!manager || !manager->videoManager) return;
  VlxBaseVideoManager* video = manager->videoManager;
  const float l = static_cast<float>(x), t = static_cast<float>(y);
  const float r = static_cast<float>(x + width), b = static_cast<float>(y + height);
  float planes[4][4];
  if (clipSpace) {
    float w = 0, h = 0;
    BackBufferSize(video, &w, &h);
    if (w <= 0 || h <= 0) return;
    const float set[4][4] = {{1, 0, 0, 1 - 2 * l / w},
                             {0, -1, 0, 1 - 2 * t / h},
                             {-1, 0, 0, 2 * r / w - 1},
                             {0, 1, 0, 2 * b / h - 1}};
    std::copy(&set[0][0], &set[0][0] + 16, &planes[0][0]);
  } else {
    const float set[4][4] = {{1, 0, 0, -l}, {0, 1, 0, -t}, {-1, 0, 0, r}, {0, -1, 0, b}};
    std::copy(&set[0][0], &set[0][0] + 16, &planes[0][0]);
  }
  for (std::uint32_t i = 0; i < 4; ++i) video->SetClipPlane(i, planes[i]);
  // The bit mask turns on the four planes set just above and no others.
  video->SetClipPlaneEnable(15);
}

HRESULT VlxGUIDialog::OnRender(float elapsedSeconds) {
  if (!visible || !manager || !manager->stateBlock || !manager->videoManager) return 0;
  VlxBaseVideoManager* video = manager->videoManager;
  IDirect3DDevice9* device = manager->GetDevice();
  if (!device) return 0;
  // Capture here pairs with Apply at the end of the method, so the render and texture-stage states
  // changed below are given back to whatever the rest of the frame had set.
  manager->stateBlock->Capture();

  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  // For the background quad, stage 0 takes colour and alpha from the diffuse input only, ignoring
  // any bound texture.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

  // The background is drawn only when at least one corner colour has some alpha, yet the quad is
  // filled with the top-right colour alone.
  const bool anyAlpha = ((backgroundColors[0] | backgroundColors[1] | backgroundColors[2] | backgroundColors[3]) &
                         0xFF000000u) != 0;
  if (anyAlpha && width > 0 && height > 0 && manager->effect && manager->quadBuffer) {
    float w = 0, h = 0;
    BackBufferSize(video, &w, &h);
    if (w > 0 && h > 0) {
      device->SetRenderState(D3DRS_ZENABLE, FALSE);
      device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      SetClipPlanes(true);
      video->SetStreamSource(0, manager->quadBuffer, 0, 12);
      video->SetVertexDeclaration(manager->vertexDeclaration);
      // Maps the dialog to clip space. For example, x = 100 on w = 800 gives a left edge of -0.75,
      // and width 200 gives a span of 0.5. The height scale is negative because the quad's top is
      // at (h - y) and it grows downward.
      const float posScale[4] = {static_cast<float>(x) / w * 2 - 1, (h - static_cast<float>(y)) / h * 2 - 1,
                                 static_cast<float>(width) / w * 2, static_cast<float>(height) / h * -2};
      float color[4];
      VlxGUIColorToFloats(backgroundColors[1], color);
      manager->effect->SetFloatArray("fPosScale", posScale, 4);
      manager->effect->SetFloatArray("fColor", color, 4);
      DrawQuadPasses(video, device, manager->effect, false);
    }
  }

  // From here on, sprites and texts multiply texture by vertex colour in both colour and alpha,
  // and the skin in texture slot 0 is bound for controls that draw from it.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  const VlxGUITextureNode* skin = GetTexture(0);
  device->SetTexture(0, skin ? skin->texture : nullptr);

  ID3DXSprite* sprite = manager->sprite;
  if (sprite) sprite->Begin(D3DXSPRITE_DONOTSAVESTATE);
  // The scroll ranges are brought up to date before any control draws, so the scroll offsets used
  // by DrawSprite and DrawText this frame match the current content.
  if (!scrollBarsOff) UpdateScrollBars();

  // By index: a control's Render may not change the list, but a null entry
  // is skipped rather than trusted.
  VlxGUIControl* const focus = s_focusControl;
  // The focus control is skipped here and drawn after the loop, so it lies above every other
  // control of the dialog.
  for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
    VlxGUIControl* c = controls[i];
    if (!c || c == focus) continue;
    // Re-armed before each control because DrawRect and DrawPolyline switch the clip planes off,
    // and the next control would otherwise draw unclipped.
    SetClipPlanes(false);
    // While set, ContentToScreen, DrawText and DrawRect skip the scroll offset, so the built-in
    // bars stay fixed at the dialog's edges.
    drawingScrollBar = IsBuiltInScrollBar(c) ? 1 : 0;
    c->Render(video, elapsedSeconds);
    drawingScrollBar = 0;
  }
  // The focus is toolkit-wide, so a focus control that belongs to another dialog is drawn by that
  // dialog instead.
  if (focus && focus->dialog == this) {
    drawingScrollBar = IsBuiltInScrollBar(focus) ? 1 : 0;
    focus->Render(video, elapsedSeconds);
    drawingScrollBar = 0;
  }

  if (sprite) sprite->End();
  // Clip planes are not part of what the state block gives back here, so they are switched off
  // explicitly before Apply.
  video->SetClipPlaneEnable(0);
  manager->stateBlock->Apply();
  if (ControlMap::Enabled()) NoteControls();
  return 0;
}

void VlxGUIDialog::NoteControls() {
  char head[160];
  // One line per dialog, then one per visible control, all tab-separated and carrying the dialog's
  // address, so a reader can group the controls under their dialog.
  std::snprintf(head, sizeof head, "dialog\t%p\t%d\t%d\t%d\t%d", static_cast<const void*>(this), x, y, width, height);
  ControlMap::Note(head);
  for (std::uint32_t i = 0; i < controls.GetCount(); ++i) {
    VlxGUIControl* c = controls[i];
    if (!c || !c->visible || IsBuiltInScrollBar(c)) continue;
    const RECT r = ContentToScreen(c->boundingBox);
    int checked = 0;
    std::string text = c->caption;
    if (c->type == VLX_GUI_CHECKBOX || c->type == VLX_GUI_RADIOBUTTON)
      checked = static_cast<VlxGUICheckBox*>(c)->GetChecked() ? 1 : 0;
    if (c->type == VLX_GUI_EDITBOX) text = static_cast<VlxGUIEditBox*>(c)->GetText();
    if (c->type == VLX_GUI_COMBOBOX) {
      const VlxGUIComboBoxItem* item = static_cast<VlxGUIComboBox*>(c)->GetSelectedItem();
      text = item ? item->text : "";
    }
    // Tabs and line breaks in the text would split the field or the record, so they become spaces.
    for (char& ch : text)
      if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    char line[200];
    // The line ends with a tab, and the text is appended as the last field. `line + text` builds a
    // std::string from the array and the text, so the text does not have to fit in the 200-byte
    // buffer.
    std::snprintf(line, sizeof line, "control\t%p\t%d\t%u\t%ld\t%ld\t%ld\t%ld\t%d\t%d\t", static_cast<const void*>(this),
                  c->id, static_cast<unsigned>(c->type), static_cast<long>(r.left), static_cast<long>(r.top),
                  static_cast<long>(r.right), static_cast<long>(r.bottom), c->enabled ? 1 : 0, checked);
    ControlMap::Note(line + text);
  }
}

// For example, with a dialog at (100, 50), a vertical scroll of 30 and the caption shown at height
// 18, dy is 50 - 30 + 18 = 38.
RECT VlxGUIDialog::ContentToScreen(const RECT& rect) const {
  int dx = x, dy = y;
  if (!drawingScrollBar) {
    dx -= GetHorizontalScroll();
    dy -= GetVerticalScroll();
  }
  if (captionShown) dy += captionHeight;
  return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

HRESULT VlxGUIDialog::DrawSprite(VlxGUIElement* element, const RECT* rect) {
  if (!element || !rect) return E_INVALIDARG;
  // A fully transparent element counts as drawn, so fading controls never report failure.
  if (element->textureColor.current[3] == 0.0f) return 0;
  if (!manager) return E_FAIL;
  const VlxGUITextureNode* node = GetTexture(element->textureIndex);
  if (!node) return E_FAIL;
  const RECT dest = ContentToScreen(*rect);
  const RECT& source = element->textureRect;
  const int destWidth = dest.right - dest.left, destHeight = dest.bottom - dest.top;
  const int sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
  // An empty destination (a progress bar at 0 %) or source would make the
  // scale 0 or infinite: nothing to draw.
  if (destWidth <= 0 || destHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
  if (!node->texture || !manager->sprite) return E_FAIL;
  // Example: a 50-pixel-wide source stretched over 200 pixels gives scaleX = 4.
  const float scaleX = static_cast<float>(destWidth) / static_cast<float>(sourceWidth);
  const float scaleY = static_cast<float>(destHeight) / static_cast<float>(sourceHeight);
  D3DXMATRIX scaling;
  D3DXMatrixScaling(&scaling, scaleX, scaleY, 1.0f);
  manager->sprite->SetTransform(&scaling);
  // The sprite's transform also scales the position, so the position is divided by the scale. A
  // destination left edge of 100 at scale 4 becomes 25, which the transform brings back to 100.
  const D3DXVECTOR3 position(static_cast<float>(dest.left) / scaleX, static_cast<float>(dest.top) / scaleY, 0.0f);
  return manager->sprite->Draw(node->texture, &source, nullptr, &position, element->textureColor.GetCurrentArgb());
}

HRESULT VlxGUIDialog::DrawText(const char* text, VlxGUIElement* element, const RECT* rect, bool shadow, int count) {
  if (!element || !rect) return E_INVALIDARG;
  if (element->fontColor.current[3] == 0.0f || !text) return 0;
  if (!manager) return E_FAIL;
  const VlxGUIFontNode* node = GetFont(element->fontIndex);
  if (!node || !node->font) return E_FAIL;
  RECT r = *rect;
  int dx = x, dy = y;
  if (!drawingScrollBar) {
    dx -= GetHorizontalScroll();
    dy -= GetVerticalScroll();
  }
  if (captionShown) dy += captionHeight;
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
  if (manager->sprite) {
    D3DXMATRIX identity;
    // Resets the scaling left by the last DrawSprite or DrawSolidRect, which would otherwise
    // stretch the text drawn in the same batch.
    D3DXMatrixIdentity(&identity);
    manager->sprite->SetTransform(&identity);
  }
  // An empty text draws nothing and is no failure.
  const bool empty = count == 0 || (count < 0 && text[0] == '\0');
  if (shadow) {
    RECT s = r;
    s.left += 1;
    s.right += 1;
    s.top += 1;
    s.bottom += 1;
    // The shadow is black with the text's current alpha, so it fades together with the text.
    const std::uint32_t alpha = static_cast<std::uint32_t>(element->fontColor.current[3] * 255.0f) & 0xFF;
    // DrawTextA returns the drawn height, which is 0 both on failure and for an empty string;
    // `empty` keeps the second case from being reported as E_FAIL.
    if (node->font->DrawTextA(manager->sprite, text, count, &s, element->textFormat, alpha << 24) == 0 && !empty)
      return E_FAIL;
  }
  if (node->font->DrawTextA(manager->sprite, text, count, &r, element->textFormat,
                            element->fontColor.GetCurrentArgb()) == 0 &&
      !empty)
    return E_FAIL;
  return 0;
}

HRESULT VlxGUIDialog::CalcTextRect(const char* text, VlxGUIElement* element, RECT* rect, int count) {
  if (!element || !rect || !text) return E_INVALIDARG;
  if (!manager) return E_FAIL;
  const VlxGUIFontNode* node = GetFont(element->fontIndex);
  if (!node || !node->font) return E_FAIL;
  // With DT_CALCRECT and no sprite, the font only measures and writes the extent into *rect
  // without drawing. Its height result is not checked.
  node->font->DrawTextA(nullptr, text, count, rect, element->textFormat | DT_CALCRECT,
                        element->fontColor.GetCurrentArgb());
  return 0;
}

HRESULT VlxGUIDialog::DrawSolidRect(const RECT* rect, std::uint32_t color) {
  if (!rect) return E_INVALIDARG;
  // In the sprite batch: a flush and an effect pass for every highlight
  // and colour cell cost more than the rest of the frame.
  if (manager && manager->sprite && manager->whiteTexture) {
    // A 1x1 white texel scaled to w by h and tinted with `color` gives a solid rectangle inside
    // the running batch. As in DrawSprite, the position is divided by the scale.
    const RECT dest = ContentToScreen(*rect);
    const int w = dest.right - dest.left, h = dest.bottom - dest.top;
    // A zero alpha, like an empty rectangle, counts as drawn.
    if (w <= 0 || h <= 0 || (color >> 24) == 0) return 0;
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, static_cast<float>(w), static_cast<float>(h), 1.0f);
    manager->sprite->SetTransform(&scaling);
    const D3DXVECTOR3 position(static_cast<float>(dest.left) / static_cast<float>(w),
                               static_cast<float>(dest.top) / static_cast<float>(h), 0.0f);
    const RECT texel{0, 0, 1, 1};
    // Outside a batch the sprite refuses: draw it the direct way.
    if (manager->sprite->Draw(manager->whiteTexture, &texel, nullptr, &position, color) == D3D_OK) return 0;
  }
  const std::uint32_t colors[4] = {color, color, color, color};
  return DrawRect(rect, colors, false, nullptr);
}

HRESULT VlxGUIDialog::DrawRect(const RECT* rect, const std::uint32_t colors[4], bool cornerColors,
                               _VlxEffect* effectToUse) {
  if (!rect || !colors) return E_INVALIDARG;
  if (!manager || !manager->videoManager || !manager->quadBuffer) return E_FAIL;
  _VlxEffect* effect = effectToUse ? effectToUse : manager->effect;
  if (!effect) return E_FAIL;
  VlxBaseVideoManager* video = manager->videoManager;
  IDirect3DDevice9* device = manager->GetDevice();
  if (!device) return E_FAIL;
  float w = 0, h = 0;
  BackBufferSize(video, &w, &h);
  if (w <= 0 || h <= 0) return E_FAIL;

  RECT r = *rect;
  r.left += x;
  r.right += x;
  r.top += y;
  r.bottom += y;
  // Only the vertical scroll moves effect-drawn rectangles.
  if (verticalScrollBar && verticalScrollBar->visible && !drawingScrollBar) {
    r.top -= verticalScrollBar->position;
    r.bottom -= verticalScrollBar->position;
  }
  if (captionShown) {
    r.top += captionHeight;
    r.bottom += captionHeight;
  }

  // The sprites queued so far are sent first, so they lie under this rectangle in the same order
  // as the calls were made.
  if (manager->sprite) manager->sprite->Flush();
  IDirect3DVertexDeclaration9* savedDeclaration = nullptr;
  // GetVertexDeclaration hands back a referenced pointer. It is restored and released at the end,
  // so the sprite or the caller keeps its own declaration.
  device->GetVertexDeclaration(&savedDeclaration);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);

  // Cut at the dialog's top and bottom (not at its sides).
  auto clampY = [this](float v) {
    // Clip planes are off for this quad, so only the y clamp keeps it inside the dialog. For
    // example, with y = 50 and a top at -10, -10.5 becomes 49.5, the dialog's first row shifted by
    // the half-pixel offset.
    if (v + 0.5f < static_cast<float>(y)) return static_cast<float>(y) - 0.5f;
    if (v + 0.5f > static_cast<float>(y + height)) return static_cast<float>(y + height) - 0.5f;
    return v;
  };
  const float t = clampY(static_cast<float>(r.top) - 0.5f);
  const float b = clampY(static_cast<float>(r.bottom) - 0.5f);
  // The -0.5 shifts edges onto pixel centres, matching the half-pixel offset applied to the top
  // and bottom.
  const float l = static_cast<float>(r.left) - 0.5f;
  const float rr = static_cast<float>(r.right) - 0.5f;

  video->SetStreamSource(0, manager->quadBuffer, 0, 12);
  video->SetVertexDeclaration(manager->vertexDeclaration);
  const float posScale[4] = {l / w * 2 - 1, (h - t) / h * 2 - 1, (rr - l) / w * 2, (b - t) / h * -2};
  video->SetClipPlaneEnable(0);

  float color[4] = {0, 0, 0, 0};
  if (cornerColors) {
    // The technique is switched only on the GUI effect, and switched back to RenderScene at the
    // end. A caller's own effect keeps whatever technique it has.
    if (!effectToUse) effect->SetTechnique("RenderSceneDifferentColors");
    D3DXVECTOR4 corners[4];
    for (int i = 0; i < 4; ++i) {
      float c[4];
      VlxGUIColorToFloats(colors[i], c);
      corners[i] = D3DXVECTOR4{c[0], c[1], c[2], c[3]};
    }
    effect->SetVectorArray("fColorsArray", corners, 4);
  } else {
    VlxGUIColorToFloats(colors[0], color);
  }
  effect->SetFloatArray("fPosScale", posScale, 4);
  // In the corner-colour case this stays all zeros, and the colours come from fColorsArray.
  effect->SetFloatArray("fColor", color, 4);
  const HRESULT hr = DrawQuadPasses(video, device, effect, true);

  // Puts stage 0 back to the texture-times-diffuse setup that OnRender gives the sprite batch.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetVertexDeclaration(savedDeclaration);
  if (savedDeclaration) savedDeclaration->Release();
  if (!effectToUse) effect->SetTechnique("RenderScene");
  return hr;
}

HRESULT VlxGUIDialog::DrawPolyline(const POINT* points, int count, std::uint32_t color) {
  // Fewer than two points cannot form a line, so that case is a successful no-op; only a null
  // array with enough points is an argument error.
  if (!points || count < 2) return count < 2 ? 0 : E_INVALIDARG;
  if (!manager || !manager->videoManager || !manager->effect) return E_FAIL;
  VlxBaseVideoManager* video = manager->videoManager;
  IDirect3DDevice9* device = manager->GetDevice();
  if (!device) return E_FAIL;
  float w = 0, h = 0;
  BackBufferSize(video, &w, &h);
  if (w <= 0 || h <= 0) return E_FAIL;
  std::vector<float> vertices;
  try {
    vertices.resize(static_cast<std::size_t>(count) * 3);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (int i = 0; i < count; ++i) {
    // Only the dialog's place is added here: polylines neither scroll nor move below the caption.
    vertices[i * 3 + 0] = static_cast<float>(points[i].x + x);
    vertices[i * 3 + 1] = static_cast<float>(points[i].y + y);
    vertices[i * 3 + 2] = 0.5f;
  }
  if (manager->sprite) manager->sprite->Flush();
  IDirect3DVertexDeclaration9* savedDeclaration = nullptr;
  device->GetVertexDeclaration(&savedDeclaration);
  // Our device has no fixed-function pipeline: the GUI effect's one-colour
  // technique draws the strip with positions in pixels (the scale maps
  // pixel centres as pre-transformed vertices would).
  video->SetVertexDeclaration(manager->vertexDeclaration);
  // Pixel 0 maps to -1 and pixel w to +1; y is flipped, so pixel 0 is the top at +1.
  const float posScale[4] = {-1.0f, 1.0f, 2.0f / w, -2.0f / h};
  float c[4];
  VlxGUIColorToFloats(color, c);
  _VlxEffect* effect = manager->effect;
  effect->SetFloatArray("fPosScale", posScale, 4);
  effect->SetFloatArray("fColor", c, 4);
  std::uint32_t passes = 0;
  HRESULT hr = effect->Begin(&passes, 0);
  for (std::uint32_t p = 0; SUCCEEDED(hr) && p < passes; ++p) {
    hr = effect->BeginPass(p);
    if (FAILED(hr)) break;
    // A strip of n points has n - 1 segments. Each vertex is three floats, which makes the 12-byte
    // stride.
    hr = device->DrawPrimitiveUP(D3DPT_LINESTRIP, static_cast<UINT>(count - 1), vertices.data(), 12);
    effect->EndPass();
  }
  // Begin reports no passes when it fails, so End is skipped in that case.
  if (passes) effect->End();
  device->SetVertexDeclaration(savedDeclaration);
  if (savedDeclaration) savedDeclaration->Release();
  return hr;
}
