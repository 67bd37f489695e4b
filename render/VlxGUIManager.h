// What every dialog of the skinned GUI shares: the D3DX fonts and the
// textures behind the dialogs' font and texture slots (each made once and
// found again by its key), the one sprite every dialog batches into, a state
// block that saves the render state around each dialog's drawing, the unit
// quad with its declaration, and the GUI effect that draws coloured
// rectangles. It follows the device's life: OnCreateDevice makes the
// objects, OnLostDevice drops the default-pool ones, OnResetDevice makes
// them again, OnDestroyDevice releases everything.
// Main thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/VlxArray.h"
#include "platform/d3d9/Direct3D9.h"
#include "platform/win32/BaseTypes.h"

class ID3DXFont;
class ID3DXSprite;
class VlxBaseVideoManager;
class VlxGUIDialog;
class _VlxEffect;
class _VlxVertexBuffer;
class _VlxVertexDeclaration;

struct VlxGUIFontNode {
  char face[260];
  ID3DXFont* font;  // owned reference; null without a device
  int height;
  int weight;
};

struct VlxGUITextureNode {
  IDirect3DTexture9* externalTexture;  // handed in by the application, not owned
  bool fromFile;
  HMODULE module;  // of a resource node
  int resourceId;  // 0 when the resource is named
  char name[260];  // file name or resource name
  IDirect3DTexture9* texture;  // the texture drawn
  int width;
  int height;
};

// The resource that every dialog binds to its texture slot 0 until the skin
// names a real texture: never created.
constexpr int kVlxGUINoTextureId = 0xFFFF;
inline HMODULE VlxGUINoTextureModule() { return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0xFFFF)); }

class VlxGUIManager {
 public:
  // Stores `window` as the toolkit's window (mouse capture goes to it).
  explicit VlxGUIManager(HWND window);
  VlxGUIManager(const VlxGUIManager&) = delete;
  VlxGUIManager& operator=(const VlxGUIManager&) = delete;
  // OnLostDevice, OnDestroyDevice, deletes the nodes. Dialogs still
  // registered are detached (their manager becomes null), not deleted.
  ~VlxGUIManager();

  // The window controls capture the mouse to (toolkit-wide).
  static HWND GetWindow() { return s_window; }

  // Reuses a node whose face starts with `face` (case-insensitive over the
  // length of `face`) with equal height and weight; else adds one and makes
  // its font when the device exists (a failure leaves the node without a
  // font). The node index, or -1 when no node can be added.
  int AddFont(const char* face, int height, int weight);
  // Reuses a file node whose name starts with `fileName` (as AddFont
  // compares faces); else adds one and loads it when the device exists.
  int AddTextureFromFile(const char* fileName);
  // `resource` above 0xFFFF is a name, else an integer id. Reuses a node of
  // the same module with the same name (prefix as above) or id.
  int AddTextureFromResource(const char* resource, HMODULE module);
  // Reuses the node whose texture is `texture`; else adds a node for it. No
  // reference is taken: the application keeps it alive while dialogs use
  // it, and OnDestroyDevice leaves it alone.
  int AddTexture(IDirect3DTexture9* texture);

  // Releases the node's font and makes it again. 0 or the failure
  // (E_INVALIDARG for a bad index, E_FAIL without a device).
  HRESULT CreateFont(int index);
  // Takes the handed-in texture, or loads the file or resource. E_FAIL for
  // the no-texture marker; an empty file name succeeds without a texture.
  HRESULT CreateTexture(int index);

  // Appends the dialog unless it is registered already; true.
  bool RegisterDialog(VlxGUIDialog* dialog);
  // Removes its first occurrence (and anything the focus walk could reach
  // through it).
  void UnregisterDialog(VlxGUIDialog* dialog);

  // Stores the video manager; fonts, textures, sprite, declaration and quad
  // buffer. Returns the first failure. The video manager must be the
  // Direct3D one (E_FAIL otherwise).
  HRESULT OnCreateDevice(VlxBaseVideoManager* video);
  // Fonts and sprite back, a new state block of all state, effect back.
  HRESULT OnResetDevice();
  // Fonts, sprite and effect let go of their default-pool objects; the
  // state block goes (dialogs draw nothing until the next reset).
  void OnLostDevice();
  // Releases every device object (handed-in textures are left alone).
  void OnDestroyDevice();

  // Records the position of each WM_MOUSEMOVE; always false.
  bool MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Either output may be null.
  void GetMousePosition(int* outX, int* outY) const;

  // The Direct3D device of the video manager, or null.
  IDirect3DDevice9* GetDevice() const;
  VlxGUIFontNode* GetFontNode(int index);
  VlxGUITextureNode* GetTextureNode(int index);

  VlxBaseVideoManager* videoManager = nullptr;  // null until OnCreateDevice
  VlxArray<VlxGUITextureNode*> textures;        // owned
  VlxArray<VlxGUIFontNode*> fonts;              // owned
  _VlxVertexDeclaration* vertexDeclaration = nullptr;
  _VlxVertexBuffer* quadBuffer = nullptr;  // (0,0,0) (1,0,0) (0,1,0) (1,1,0)
  // The GUI effect, stored by the application; released by OnDestroyDevice.
  _VlxEffect* effect = nullptr;
  VlxArray<VlxGUIDialog*> dialogs;  // registered, not owned

  int mouseX = 0;
  int mouseY = 0;
  IDirect3DStateBlock9* stateBlock = nullptr;  // from reset to loss only
  ID3DXSprite* sprite = nullptr;
  // One white texel (managed): solid rectangles are drawn as sprites of it,
  // in the sprite batch, instead of flushing the batch for each.
  IDirect3DTexture9* whiteTexture = nullptr;

 private:
  static HWND s_window;
  // The node of each handed-in texture, and the nodes of the manager's own
  // (file and resource) textures: AddTexture finds a texture without a
  // walk over every node, since a panel of many thumbnails hands in one
  // texture each.
  void RememberOwnTexture(int index);
  std::unordered_map<IDirect3DTexture9*, int> m_handedIn;
  std::vector<int> m_ownTextures;
};
