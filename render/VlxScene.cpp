#include "render/VlxScene.h"

#include "render/VlxSceneNode.h"
#include "render/VlxTextureBank.h"

VlxScene::VlxScene(VlxBaseVideoManager* video, VlxSceneNode* root, VlxTextureBank* bank)
    : m_video(video), m_root(root), m_bank(bank) {
  if (m_bank) m_bank->AddRef();
}

VlxScene::~VlxScene() {
  // The objects give their texture references back before the bank goes.
  delete m_root;
  VlxSafeRelease(m_bank);
}
