// A loaded scene: the root of its node tree (owned) and the texture bank
// its objects' textures came from.
#pragma once

#include "framework/VlxBaseObject.h"

class VlxBaseVideoManager;
class VlxSceneNode;
class VlxTextureBank;

class VlxScene : public VlxBaseObject {
 public:
  // Takes over `root`; adds a reference to `bank` (may be null). The video
  // manager is not referenced.
  VlxScene(VlxBaseVideoManager* video, VlxSceneNode* root, VlxTextureBank* bank);
  // Destroys the tree, then releases the bank.
  ~VlxScene() override;

  VlxSceneNode* GetRoot() const { return m_root; }
  VlxTextureBank* GetTextureBank() const { return m_bank; }
  VlxBaseVideoManager* GetVideoManager() const { return m_video; }

 private:
  VlxBaseVideoManager* m_video;
  VlxSceneNode* m_root;
  VlxTextureBank* m_bank;
};
