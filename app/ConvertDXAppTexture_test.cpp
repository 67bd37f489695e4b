/*
 * Tests that ConvertDXApp::LoadEncryptedTexture turns an enciphered TGA in the program folder into
 * a Direct3D texture. The fixture sets the cipher key, creates a 16x16 device through the video
 * manager and hands it to the application. Each test writes an asset with WriteAsset, loads it by
 * the name relative to the program folder and inspects the result; TearDown deletes the written
 * files before shutting the managers down. A result of 1 means a texture was made, 0 that none was
 * and the pointer stayed null.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/AppFolders.h"
#include "app/ConvertDXAppTestSupport.h"
#include "framework/AesCipher.h"
#include "platform/d3dx9/D3dxTexture.h"
#include "render/VlxVideoManagerDirectGraphics.h"

namespace {

// A 2x3 top-down 32-bit TGA: row 0 red, green; row 1 blue, half-transparent
// white; row 2 black, opaque white.
std::vector<std::uint8_t> Tga() {
  // An 18-byte TGA header: offset 2 is the image type (2, uncompressed true colour), 12 and 14 the
  // width and height, 16 the bits per pixel, and 17 the descriptor, where 8 counts alpha bits and
  // 0x20 puts row 0 at the top.
  std::vector<std::uint8_t> t(18, 0);
  t[2] = 2;
  t[12] = 2;
  t[14] = 3;
  t[16] = 32;
  t[17] = 8 | 0x20;
  // TGA keeps each pixel as blue, green, red, alpha, so the first four bytes 0, 0, 255, 255 are
  // opaque red.
  const std::uint8_t pixels[] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255,
                                 255, 255, 255, 128, 0, 0, 0, 255, 255, 255, 255, 255};
  t.insert(t.end(), pixels, pixels + sizeof pixels);
  return t;
}

std::vector<std::uint8_t> Encipher(const std::vector<std::uint8_t>& plain) {
  // Room for the plaintext rounded up to whole 16-byte blocks plus four bytes: the 42-byte image
  // gives 4 + 48 = 52. The vector is then cut to the length the cipher reports.
  std::vector<std::uint8_t> out(4 + (plain.size() + 15) / 16 * 16);
  std::uint32_t length = 0;
  AesEncryptBuffer(plain.data(), out.data(), static_cast<std::uint32_t>(plain.size()), &length);
  out.resize(length);
  return out;
}

class EncryptedTexture : public ::testing::Test {
 protected:
  void SetUp() override {
    AesSetKey(AesBuiltInKey());
    ASSERT_EQ(video->Init(), 0);
    // Set after Init and before CreateDevice, so the device gets a 16x16 A8R8G8B8 back buffer and
    // a D24S8 depth buffer.
    const std::uint32_t w = 16, h = 16, bb = VLX_FMT_A8R8G8B8, depth = VLX_FMT_D24S8;
    video->SetParam(VLX_VIDEO_WIDTH, &w);
    video->SetParam(VLX_VIDEO_HEIGHT, &h);
    video->SetParam(VLX_VIDEO_BACKBUFFER_FORMAT, &bb);
    video->SetParam(VLX_VIDEO_DEPTH_FORMAT, &depth);
    ASSERT_EQ(video->CreateDevice(), 0);
    app.SetVideoManager(video);
    video->Release();  // the application's reference keeps it
  }
  void TearDown() override {
    for (const std::string& f : files) std::remove(f.c_str());
    app.ShutdownManagers();
  }
  // Writes `bytes` into the program folder; returns the name relative to it.
  std::string WriteAsset(const char* name, const std::vector<std::uint8_t>& bytes) {
    char program[kAppPathSize];
    GetProgramAndTempFolders(program, nullptr);
    // The process id keeps concurrent runs of the test program from sharing a file.
    const std::string relative = "EncryptedTextureTest-" + std::to_string(getpid()) + "-" + name;
    const std::string path = std::string(program) + "/" + relative;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    // Recorded even when opening failed, so TearDown tries to remove every path it was given.
    files.push_back(path);
    return relative;
  }

  TestDataFolder data;
  VlxVideoManagerDirectGraphics* video = new VlxVideoManagerDirectGraphics;
  ConvertDXApp app{"Orvalen(x64) 3.6.1.1", nullptr, ""};
  std::vector<std::string> files;
};

TEST_F(EncryptedTexture, AnEncipheredImageBecomesAManagedTextureOfOneLevelWithItsImageInformation) {
  const std::string name = WriteAsset("hud.tga", Encipher(Tga()));
  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(app.LoadEncryptedTexture(name.c_str(), &texture, &info), 1);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(info.Width, 2u);
  EXPECT_EQ(info.Height, 3u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
  EXPECT_EQ(texture->GetLevelCount(), 1u);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
  // Default sizes round the image up to powers of two.
  EXPECT_EQ(desc.Width, 2u);
  // A height of 3 rounds up to 4; a width of 2 is already a power of two.
  EXPECT_EQ(desc.Height, 4u);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  texture->Release();
}

TEST_F(EncryptedTexture, AnUnscaledImageKeepsItsPixels) {
  // A 2x2 picture fills its texture exactly, so the deciphered pixels are
  // what the texture holds.
  std::vector<std::uint8_t> tga = Tga();
  // Offset 14 is the height, now 2 rows; 18 + 16 bytes keep the header and 2x2 pixels of 4 bytes
  // each, which drops the third row.
  tga[14] = 2;
  tga.resize(18 + 16);
  const std::string name = WriteAsset("square.tga", Encipher(tga));
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(app.LoadEncryptedTexture(name.c_str(), &texture, nullptr), 1);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* row0 = static_cast<const DWORD*>(lr.pBits);
  // Row 1 starts Pitch bytes after row 0, and Pitch may be more than 2 pixels of 4 bytes.
  const auto* row1 = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + lr.Pitch);
  // The bytes 0, 0, 255, 255 read as an ARGB word give 0xFFFF0000; the half-transparent white
  // keeps its alpha as 0x80.
  EXPECT_EQ(row0[0], 0xFFFF0000u);
  EXPECT_EQ(row0[1], 0xFF00FF00u);
  EXPECT_EQ(row1[0], 0xFF0000FFu);
  EXPECT_EQ(row1[1], 0x80FFFFFFu);
  texture->UnlockRect(0);
  texture->Release();
}

TEST_F(EncryptedTexture, AMissingFileOrAPlainImageMakesNoTexture) {
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(app.LoadEncryptedTexture("EncryptedTextureTest-none.tga", &texture, nullptr), 0);
  EXPECT_EQ(texture, nullptr);
  // Not enciphered: deciphering gives noise that is no image.
  const std::string plain = WriteAsset("plain.tga", Tga());
  EXPECT_EQ(app.LoadEncryptedTexture(plain.c_str(), &texture, nullptr), 0);
  EXPECT_EQ(texture, nullptr);
}

// The application gets no video manager here.
TEST(EncryptedTextureWithoutDevice, NoVideoManagerMakesNoTexture) {
  TestDataFolder data;
  ConvertDXApp app{"Orvalen(x64) 3.6.1.1", nullptr, ""};
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(app.LoadEncryptedTexture("Images/hud.tga", &texture, nullptr), 0);
  EXPECT_EQ(texture, nullptr);
}

}  // namespace
