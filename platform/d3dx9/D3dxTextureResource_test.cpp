/*
 * Checks that a resource given by number or by name reaches its image file in the folder passed to
 * SetResourceFolder, and that a number with no file gives D3DXERR_INVALIDDATA and a null texture.
 */
#include <gtest/gtest.h>

#include "platform/d3dx9/D3dxTexture.h"
#include "platform/d3dx9/testing/D3dxTestDevice.h"
#include "platform/win32/Resource.h"
#include "tests/support/RunProgram.h"

namespace {

class TextureResourceTest : public D3dxTestDevice {
 protected:
  void TearDown() override {
    SetResourceFolder(nullptr);
    D3dxTestDevice::TearDown();
  }
  TempDir dir;
};

TEST_F(TextureResourceTest, LoadsTheImageFileOfTheResource) {
  // ImageMagick writes the resources: a 3x2 red one by number, a 4x4 blue
  // one by name.
  ASSERT_EQ(RunProgram({"convert", "-size", "3x2", "xc:#FF0000", dir.File("2001.png")}).status, 0);
  ASSERT_EQ(RunProgram({"convert", "-size", "4x4", "xc:#0000FF", dir.File("SKIN.png")}).status, 0);
  SetResourceFolder(dir.Path().c_str());
  struct Case {
    const char* name;
    UINT width, height;
    DWORD texel;
  };
  // Non-power-of-two sizes with D3DX_FILTER_NONE keep the texture at the image size, so texel
  // (0,0) is the solid colour in A8R8G8B8: 0xFFFF0000 for red and 0xFF0000FF for blue. The
  // lower-case name "skin" is expected to find SKIN.png.
  for (const Case& c : {Case{MAKEINTRESOURCE(2001), 3, 2, 0xFFFF0000}, Case{"skin", 4, 4, 0xFF0000FF}}) {
    IDirect3DTexture9* t = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateTextureFromResourceExA(dev, nullptr, c.name, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                               D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0,
                                               &info, nullptr, &t),
              D3D_OK);
    EXPECT_EQ(info.Width, c.width);
    EXPECT_EQ(info.Height, c.height);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<const DWORD*>(lr.pBits), c.texel);
    t->UnlockRect(0);
    t->Release();
  }
  // A non-null sentinel, so the check below shows that the loader itself cleared the output.
  IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(this);
  EXPECT_EQ(D3DXCreateTextureFromResourceA(dev, nullptr, MAKEINTRESOURCE(2002), &t), D3DXERR_INVALIDDATA);
  EXPECT_EQ(t, nullptr);
}

}  // namespace
