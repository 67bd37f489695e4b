/*
 * Keeps one table of font nodes and one of texture nodes that dialogs refer to by index. Add*
 * calls find an existing node by its key or append a new one, and create its device object at once
 * when a video manager is present. OnCreateDevice creates every font and texture, then the sprite,
 * a white texel, the vertex declaration and the unit quad. OnLostDevice and OnResetDevice let
 * default-pool objects go and bring them back, rebuilding the state block. OnDestroyDevice
 * releases the device objects but keeps the nodes, so indexes already handed out stay valid across
 * devices. Handed-in textures are indexed by pointer and the manager's own textures by node index,
 * so AddTexture avoids scanning every node.
 */
#include "render/VlxGUIManager.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "framework/VlxErrorLog.h"
#include "platform/d3dx9/D3dxFont.h"
#include "platform/d3dx9/D3dxSprite.h"
#include "platform/d3dx9/D3dxTexture.h"
#include "platform/win32/Resource.h"
#include "platform/win32/ResultCodes.h"
#include "platform/win32/TextFormat.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUITextBuffer.h"
#include "render/VlxVideoManagerDirectGraphics.h"

// One window for the whole toolkit: each constructed manager overwrites it.
HWND VlxGUIManager::s_window = nullptr;

namespace {

// `stored` starts with `wanted`, compared without regard to case over the
// length of `wanted`.
bool StartsWithNoCase(const char* stored, const char* wanted) {
  // The stored name only has to begin with `wanted`: "Ari" matches a stored "Arial", and an empty
  // `wanted` matches any name.
  return strncasecmp(stored, wanted, std::strlen(wanted)) == 0;
}

// A null name copies as empty. Longer names are cut to 259 bytes and always end with a terminator.
void CopyName(char (&to)[260], const char* from) {
  std::strncpy(to, from ? from : "", sizeof to - 1);
  to[sizeof to - 1] = '\0';
}

// Takes ownership of `node`. On an allocation failure the node is deleted rather than leaked, and
// the result is -1, as for a null node.
template <class T>
int AppendNode(VlxArray<T*>* list, T* node) {
  if (!node) return -1;
  try {
    return static_cast<int>(list->Add(node));
  } catch (const std::bad_alloc&) {
    delete node;
    return -1;
  }
}

}  // namespace

VlxGUIManager::VlxGUIManager(HWND window) { s_window = window; }

// Device objects are released while the nodes that hold them still exist; only after that are the
// nodes deleted.
VlxGUIManager::~VlxGUIManager() {
  OnLostDevice();
  OnDestroyDevice();
  for (std::uint32_t i = 0; i < fonts.GetCount(); ++i) delete fonts[i];
  for (std::uint32_t i = 0; i < textures.GetCount(); ++i) delete textures[i];
  fonts.Clear();
  textures.Clear();
  VlxGUITextBuffer::UnloadUniscribe();
  // Dialogs may outlive the manager: they must not reach it afterwards.
  for (std::uint32_t i = 0; i < dialogs.GetCount(); ++i) {
    dialogs[i]->m_registered = false;
    dialogs[i]->manager = nullptr;
  }
  dialogs.Clear();
}

IDirect3DDevice9* VlxGUIManager::GetDevice() const {
  // The cast is null for any other video manager, so every step that needs a device then fails
  // with E_FAIL.
  auto* direct = dynamic_cast<VlxVideoManagerDirectGraphics*>(videoManager);
  return direct ? direct->GetDevice() : nullptr;
}

VlxGUIFontNode* VlxGUIManager::GetFontNode(int index) {
  return index >= 0 && static_cast<std::uint32_t>(index) < fonts.GetCount() ? fonts[index] : nullptr;
}

VlxGUITextureNode* VlxGUIManager::GetTextureNode(int index) {
  return index >= 0 && static_cast<std::uint32_t>(index) < textures.GetCount() ? textures[index] : nullptr;
}

// --- nodes ---

int VlxGUIManager::AddFont(const char* face, int height, int weight) {
  if (!face) face = "";
  for (std::uint32_t i = 0; i < fonts.GetCount(); ++i) {
    VlxGUIFontNode* n = fonts[i];
    if (StartsWithNoCase(n->face, face) && n->height == height && n->weight == weight) return static_cast<int>(i);
  }
  // Without a video manager the node waits for OnCreateDevice to make its font. A failed
  // CreateFont still returns the index.
  VlxGUIFontNode* node = new (std::nothrow) VlxGUIFontNode{};
  if (!node) return -1;
  CopyName(node->face, face);
  node->height = height;
  node->weight = weight;
  const int index = AppendNode(&fonts, node);
  if (index >= 0 && videoManager) CreateFont(index);
  return index;
}

void VlxGUIManager::RememberOwnTexture(int index) {
  try {
    m_ownTextures.push_back(index);
  } catch (const std::bad_alloc&) {
    // AddTexture then cannot find this node's texture and adds another
    // node for it, which draws the same.
  }
}

int VlxGUIManager::AddTextureFromFile(const char* fileName) {
  if (!fileName) fileName = "";
  for (std::uint32_t i = 0; i < textures.GetCount(); ++i) {
    VlxGUITextureNode* n = textures[i];
    // Only file nodes are compared, so a resource with the same name does not match.
    if (n->fromFile && StartsWithNoCase(n->name, fileName)) return static_cast<int>(i);
  }
  VlxGUITextureNode* node = new (std::nothrow) VlxGUITextureNode{};
  if (!node) return -1;
  node->fromFile = true;
  CopyName(node->name, fileName);
  const int index = AppendNode(&textures, node);
  if (index >= 0) RememberOwnTexture(index);
  if (index >= 0 && videoManager) CreateTexture(index);
  return index;
}

int VlxGUIManager::AddTextureFromResource(const char* resource, HMODULE module) {
  // IS_INTRESOURCE holds when the pointer's value fits in 16 bits; the id is then that value
  // itself.
  const bool named = !IS_INTRESOURCE(resource);
  const int id = named ? 0 : static_cast<int>(reinterpret_cast<std::uintptr_t>(resource));
  for (std::uint32_t i = 0; i < textures.GetCount(); ++i) {
    VlxGUITextureNode* n = textures[i];
    // File nodes, handed-in nodes and nodes of another module never match a resource.
    if (n->fromFile || n->externalTexture || n->module != module) continue;
    // A named resource matches only nodes with id 0. An id matches by equality alone.
    if (named ? (n->resourceId == 0 && StartsWithNoCase(n->name, resource)) : n->resourceId == id)
      return static_cast<int>(i);
  }
  VlxGUITextureNode* node = new (std::nothrow) VlxGUITextureNode{};
  if (!node) return -1;
  node->module = module;
  node->resourceId = id;
  if (named) CopyName(node->name, resource);
  const int index = AppendNode(&textures, node);
  if (index >= 0) RememberOwnTexture(index);
  if (index >= 0 && videoManager) CreateTexture(index);
  return index;
}

int VlxGUIManager::AddTexture(IDirect3DTexture9* texture) {
  // A null texture skips both lookups, so each such call appends a new node.
  if (texture) {
    const auto known = m_handedIn.find(texture);
    if (known != m_handedIn.end()) return known->second;
    // Own nodes hold a texture only while a device exists, so before OnCreateDevice this scan
    // finds nothing.
    for (int i : m_ownTextures)
      if (textures[static_cast<std::uint32_t>(i)]->texture == texture) return i;
  }
  VlxGUITextureNode* node = new (std::nothrow) VlxGUITextureNode{};
  if (!node) return -1;
  node->externalTexture = texture;
  const int index = AppendNode(&textures, node);
  if (index < 0) return index;
  if (texture) {
    try {
      m_handedIn.emplace(texture, index);
    } catch (const std::bad_alloc&) {
      // Unindexed, the node is still drawn; a later call adds another.
    }
  }
  if (videoManager) CreateTexture(index);
  return index;
}

HRESULT VlxGUIManager::CreateFont(int index) {
  VlxGUIFontNode* node = GetFontNode(index);
  if (!node) return E_INVALIDARG;
  // Releasing the old font first lets CreateFont be called again on the same node without leaking
  // a reference.
  if (node->font) {
    node->font->Release();
    node->font = nullptr;
  }
  IDirect3DDevice9* device = GetDevice();
  if (!device) return E_FAIL;
  return D3DXCreateFontA(device, node->height, 0, static_cast<UINT>(node->weight), 1, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, node->face, &node->font);
}

HRESULT VlxGUIManager::CreateTexture(int index) {
  VlxGUITextureNode* node = GetTextureNode(index);
  if (!node) return E_INVALIDARG;
  // A handed-in texture is only pointed to. Its size comes from mip level 0, with no reference
  // added.
  if (node->externalTexture) {
    node->texture = node->externalTexture;
    D3DSURFACE_DESC desc{};
    const HRESULT hr = node->texture->GetLevelDesc(0, &desc);
    if (FAILED(hr)) return hr;
    node->width = static_cast<int>(desc.Width);
    node->height = static_cast<int>(desc.Height);
    return 0;
  }
  if (!node->fromFile && node->resourceId == kVlxGUINoTextureId && node->module == VlxGUINoTextureModule())
    return E_FAIL;
  // A file node with an empty name succeeds with no texture, so OnCreateDevice is not failed by
  // it.
  if (node->fromFile && node->name[0] == '\0') return 0;
  IDirect3DDevice9* device = GetDevice();
  if (!device) return E_FAIL;
  // Releasing the old texture before loading makes a second CreateTexture replace it rather than
  // leak it.
  if (node->texture) {
    node->texture->Release();
    node->texture = nullptr;
  }
  D3DXIMAGE_INFO info{};
  HRESULT hr;
  if (node->fromFile) {
    hr = D3DXCreateTextureFromFileExA(device, node->name, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &node->texture);
  } else {
    // Id 0 means the resource is named, so the stored name is passed instead of an integer
    // resource.
    const char* resource = node->resourceId != 0 ? MAKEINTRESOURCE(static_cast<WORD>(node->resourceId)) : node->name;
    hr = D3DXCreateTextureFromResourceExA(device, node->module, resource, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                          nullptr, &node->texture);
  }
  if (FAILED(hr)) return hr;
  // The node's size is the source image's, taken from the info the loader filled in.
  node->width = static_cast<int>(info.Width);
  node->height = static_cast<int>(info.Height);
  return 0;
}

// --- dialogs ---

bool VlxGUIManager::RegisterDialog(VlxGUIDialog* dialog) {
  // Registering the same dialog twice leaves one entry and still returns true; false comes only
  // from an allocation failure.
  for (std::uint32_t i = 0; i < dialogs.GetCount(); ++i) {
    if (dialogs[i] == dialog) return true;
  }
  try {
    dialogs.Add(dialog);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void VlxGUIManager::UnregisterDialog(VlxGUIDialog* dialog) {
  for (std::uint32_t i = 0; i < dialogs.GetCount(); ++i) {
    if (dialogs[i] == dialog) {
      dialogs.RemoveAt(i);
      return;
    }
  }
}

// --- device life ---

HRESULT VlxGUIManager::OnCreateDevice(VlxBaseVideoManager* video) {
  // The video manager is stored before any failure can return, so Add* calls made later create
  // their objects at once, even after a partial failure here.
  videoManager = video;
  IDirect3DDevice9* device = GetDevice();
  if (!device) return E_FAIL;
  for (std::uint32_t i = 0; i < fonts.GetCount(); ++i) {
    const HRESULT hr = CreateFont(static_cast<int>(i));
    if (FAILED(hr)) return hr;
  }
  for (std::uint32_t i = 0; i < textures.GetCount(); ++i) {
    // Every initialised dialog holds the no-texture marker, which is never
    // made: it must not fail the device's creation.
    const VlxGUITextureNode* n = textures[i];
    if (!n->fromFile && !n->externalTexture && n->resourceId == kVlxGUINoTextureId &&
        n->module == VlxGUINoTextureModule())
      continue;
    const HRESULT hr = CreateTexture(static_cast<int>(i));
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = D3DXCreateSprite(device, &sprite);
  if (FAILED(hr)) return hr;
  // Without it solid rectangles take the slower effect path: no failure.
  if (device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &whiteTexture, nullptr) == D3D_OK) {
    D3DLOCKED_RECT locked{};
    if (whiteTexture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
      *static_cast<std::uint32_t*>(locked.pBits) = 0xFFFFFFFFu;
      whiteTexture->UnlockRect(0);
    } else {
      whiteTexture->Release();
      whiteTexture = nullptr;
    }
  }
  const VlxVertexElement layout[] = {{0, 0, 3, 1, 1, 0}, VlxVertexElementEnd()};
  hr = video->CreateVertexDeclaration(layout, &vertexDeclaration);
  if (FAILED(hr)) return hr;
  // 48 bytes hold the four vertices of three floats each (4 × 3 × 4).
  hr = video->CreateVertexBuffer(48, &quadBuffer);
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  hr = quadBuffer->Lock(0, 48, &data);
  if (FAILED(hr)) return hr;
  // The corners are in strip order (0,0), (1,0), (0,1), (1,1), so two triangles cover the unit
  // square.
  const float quad[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  std::memcpy(data, quad, sizeof quad);
  quadBuffer->Unlock();
  return 0;
}

HRESULT VlxGUIManager::OnResetDevice() {
  VLX_LOG(6, "VlxGUIManager::OnResetDevice::Start");
  for (std::uint32_t i = 0; i < fonts.GetCount(); ++i) {
    if (fonts[i]->font) fonts[i]->font->OnResetDevice();
  }
  VLX_LOG(6, "VlxGUIManager::OnResetDevice::Sprite");
  if (sprite) sprite->OnResetDevice();
  VLX_LOG(6, "VlxGUIManager::OnResetDevice::StateBlock");
  IDirect3DDevice9* device = GetDevice();
  // Fonts and sprite are already back when a missing device returns E_FAIL; only the state block
  // and effect are then left undone.
  if (!device) return E_FAIL;
  if (stateBlock) {
    stateBlock->Release();
    stateBlock = nullptr;
  }
  // The state block is made anew on each reset, since OnLostDevice releases it.
  const HRESULT hr = device->CreateStateBlock(D3DSBT_ALL, &stateBlock);
  if (FAILED(hr)) return hr;
  VLX_LOG(6, "VlxGUIManager::OnResetDevice::Effect = %p", static_cast<void*>(effect));
  if (effect) effect->OnResetDevice();
  return 0;
}

void VlxGUIManager::OnLostDevice() {
  for (std::uint32_t i = 0; i < fonts.GetCount(); ++i) {
    if (fonts[i]->font) fonts[i]->font->OnLostDevice();
  }
  if (sprite) sprite->OnLostDevice();
  if (stateBlock) {
    stateBlock->Release();
    stateBlock = nullptr;
  }
  if (effect) effect->OnLostDevice();
}

void VlxGUIManager::OnDestroyDevice() {
  for (std::uint32_t i = 0; i < fonts.GetCount(); ++i) {
    if (fonts[i]->font) {
      fonts[i]->font->Release();
      fonts[i]->font = nullptr;
    }
  }
  for (std::uint32_t i = 0; i < textures.GetCount(); ++i) {
    VlxGUITextureNode* n = textures[i];
    if (n->externalTexture) {
      // Only the pointer is cleared. The next CreateTexture sets it again from externalTexture.
      n->texture = nullptr;  // the application's: not ours to release
    } else if (n->texture) {
      n->texture->Release();
      n->texture = nullptr;
    }
  }
  if (whiteTexture) {
    whiteTexture->Release();
    whiteTexture = nullptr;
  }
  if (sprite) {
    sprite->Release();
    sprite = nullptr;
  }
  VlxSafeRelease(vertexDeclaration);
  VlxSafeRelease(quadBuffer);
  VlxSafeRelease(effect);
  // Clearing the video manager makes later Add* calls only record nodes until the next
  // OnCreateDevice.
  videoManager = nullptr;
}

// --- mouse ---

bool VlxGUIManager::MsgProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  // Only moves update the position. Returning false lets every message go on to other handlers.
  if (message == WM_MOUSEMOVE) {
    mouseX = GET_X_LPARAM(lParam);
    mouseY = GET_Y_LPARAM(lParam);
  }
  return false;
}

void VlxGUIManager::GetMousePosition(int* outX, int* outY) const {
  if (outX) *outX = mouseX;
  if (outY) *outY = mouseY;
}
