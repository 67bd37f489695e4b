/*
 * Tests the AES module against the FIPS-197 vectors, against its own software block cipher, with
 * malformed and oversized inputs, under concurrent use, and against the openssl command-line tool
 * deciphering what the enciphering tool writes. The container test installs a key with AesSetKey,
 * and since the key is program-wide, the tests after it run under that key. They compare results
 * within one key only, or are refused before any ciphering, so their outcome does not depend on
 * which key is installed.
 */
#include "framework/AesCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> Hex(const char* s) {
  std::vector<uint8_t> v;
  // Reads two hex digits at a time; a trailing odd digit is ignored.
  for (; s[0] && s[1]; s += 2) v.push_back(uint8_t(std::strtoul(std::string(s, 2).c_str(), nullptr, 16)));
  return v;
}

// FIPS-197 appendix C.1.
TEST(AesCipher, Fips197ExampleBlock) {
  AesContext ctx;
  const auto key = Hex("000102030405060708090a0b0c0d0e0f");
  AesInitContext(&ctx, key.data());
  auto block = Hex("00112233445566778899aabbccddeeff");
  AesEncryptBlock(&ctx, block.data());
  EXPECT_EQ(block, Hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
  AesDecryptBlock(&ctx, block.data());
  EXPECT_EQ(block, Hex("00112233445566778899aabbccddeeff"));
  // Key expansion, FIPS-197 appendix A.1: the last word of the schedule.
  const auto k2 = Hex("2b7e151628aed2a6abf7158809cf4f3c");
  AesInitContext(&ctx, k2.data());
  // Word 43 is the last word of round key 10, so a single check covers the whole expansion chain.
  EXPECT_EQ(ctx.words[43], 0xb6630ca6u);
}

// The buffer operations (hardware path where the CPU has it) against the
// software block cipher.
TEST(AesCipher, ContainerLayoutAndRoundTrip) {
  const auto key = Hex("000102030405060708090a0b0c0d0e0f");
  AesSetKey(key.data());
  // The lengths cover empty, partial, exact and just-over blocks, plus sizes large enough to pass
  // through the four-block hardware groups and their remainder.
  for (uint32_t length : {0u, 1u, 15u, 16u, 17u, 100u, 4096u, 65536u + 129u}) {
    std::vector<uint8_t> plain(length);
    for (uint32_t i = 0; i < length; ++i) plain[i] = uint8_t(i * 7 + 3);
    const std::vector<uint8_t> original = plain;
    std::vector<uint8_t> container(AesContainerSize(length));
    uint32_t outLength = 0;
    ASSERT_EQ(AesEncryptBuffer(plain.data(), container.data(), length, &outLength), S_OK);
    EXPECT_EQ(outLength, 4 + 16 * ((length + 15) / 16));
    EXPECT_EQ(plain, original) << "the input must not change";
    // container[3] is widened before the shift, since shifting the promoted int by 24 could reach
    // the sign bit.
    EXPECT_EQ(container[0] | container[1] << 8 | container[2] << 16 | uint32_t(container[3]) << 24, length);
    // Every block, the zero-filled last one too, is the FIPS-197 block
    // cipher of the plain block.
    AesContext ctx;
    AesInitContext(&ctx, key.data());
    for (uint32_t at = 0; at < length; at += 16) {
      uint8_t block[16] = {};
      std::copy(plain.begin() + at, plain.begin() + std::min(at + 16, length), block);
      AesEncryptBlock(&ctx, block);
      ASSERT_TRUE(std::equal(block, block + 16, container.begin() + 4 + at)) << length << " block at " << at;
    }
    // One byte more than the body, so that for length 0 the vector is not empty; an empty vector's
    // data() may be null, which AesDecryptBuffer refuses.
    std::vector<uint8_t> back(outLength - 4 + 1);
    // Starts at a value no length in the loop has, which shows that the call writes the result.
    uint32_t plainLength = 99;
    ASSERT_EQ(AesDecryptBuffer(container.data(), back.data(), outLength, &plainLength), S_OK);
    EXPECT_EQ(plainLength, length);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), back.begin()));
    for (uint32_t i = length; i < outLength - 4; ++i) EXPECT_EQ(back[i], 0) << "zero fill at " << i;
  }
}

TEST(AesCipher, PlainLengthsWhoseContainerPassesFourGigabytesAreRefused) {
  // Refused before anything is read or written, so small buffers do.
  uint8_t data[16] = {}, out[36] = {};
  // Each of these lengths gives a container above UINT32_MAX; 0xFFFFFFF1 already needs 0x100000004
  // bytes.
  for (uint32_t length : {0xFFFFFFF1u, 0xFFFFFFFCu, 0xFFFFFFFFu}) {
    uint32_t outLength = 7;
    EXPECT_EQ(AesEncryptBuffer(data, out, length, &outLength), E_INVALIDARG) << length;
    EXPECT_EQ(outLength, 7u);
    EXPECT_EQ(out[0], 0);
  }
  EXPECT_EQ(AesContainerSize(0xFFFFFFF0u), 0xFFFFFFF4u) << "the largest that fits";
}

TEST(AesCipher, EqualBlocksGiveEqualCiphertext) {
  std::vector<uint8_t> plain(32, 0x5A), container(36);
  uint32_t n;
  AesEncryptBuffer(plain.data(), container.data(), 32, &n);
  // Under ECB two equal plain blocks give equal cipher blocks: bytes 4..19 must equal bytes
  // 20..35.
  EXPECT_TRUE(std::equal(container.begin() + 4, container.begin() + 20, container.begin() + 20));
}

TEST(AesCipher, LengthsWhoseContainerCannotBeCountedAreRefused) {
  // A container over 4 GiB - 1 bytes would not fit the 32-bit out length.
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  uint32_t n = 7;
  const uint8_t byte = 0;
  for (uint32_t length : {0xFFFFFFFFu, 0xFFFFFFF1u})
    EXPECT_EQ(AesEncryptBuffer(&byte, out, length, &n), E_INVALIDARG) << length;
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(out[0], 0xEE);
}

TEST(AesCipher, MalformedContainersAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // In order: 2 bytes, below the 4-byte header; L = 17 over a 16-byte body; a 3-byte body; L =
  // 0xFFFFFFFF over a body of 0.
  const Case cases[] = {
      {"shorter than the length field", {1, 0}},
      {"length beyond the blocks", {17, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"a partial block", {3, 0, 0, 0, 1, 2, 3}},
      {"a huge length and no blocks", {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(64, 0xEE);
    uint32_t plain = 12345;
    EXPECT_EQ(AesDecryptBuffer(c.bytes.data(), out.data(), uint32_t(c.bytes.size()), &plain), E_INVALIDARG) << c.what;
    EXPECT_EQ(plain, 12345u) << c.what;
    EXPECT_EQ(out[0], 0xEE) << c.what;
  }
}

TEST(AesCipher, BufferOperationsRunOnSeveralThreadsAtOnce) {
  std::vector<uint8_t> plain(1 << 16);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i);
  std::vector<uint8_t> expected(AesContainerSize(plain.size()));
  uint32_t n;
  AesEncryptBuffer(plain.data(), expected.data(), uint32_t(plain.size()), &n);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the results need no lock.
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      int good = 1;
      for (int round = 0; round < 20; ++round) {
        std::vector<uint8_t> c(expected.size()), back(expected.size());
        uint32_t len, plainLen;
        AesEncryptBuffer(plain.data(), c.data(), uint32_t(plain.size()), &len);
        AesDecryptBuffer(c.data(), back.data(), len, &plainLen);
        // Every thread must reproduce the single-threaded container exactly and get the plain text
        // back.
        good &= c == expected && std::equal(plain.begin(), plain.end(), back.begin());
      }
      ok[t] = good;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok, std::vector<int>(4, 1));
}

// The container's blocks are plain AES-128-ECB, so an independent
// implementation (openssl) must decipher what the asset tool wrote.
TEST(AesCipher, AssetToolOutputDeciphersWithOpenssl) {
  // The test is skipped rather than failed on a machine without the openssl tool.
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl is not installed";
  const char* bin = std::getenv("ORVALEN_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  char dir[] = "/tmp/orvalen-aes-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir, in = d + "/plain.txt", out = d + "/asset.bin", body = d + "/body.bin",
                    dec = d + "/dec.bin";
  const std::string text = "technique TechRGB { pass P0 { } } // 37 bytes+";
  std::ofstream(in, std::ios::binary) << text;
  const std::string tool = std::string(bin) + "/tools/encipher/orvalen-encipher";
  ASSERT_EQ(std::system((tool + " " + in + " " + out).c_str()), 0);
  // tail -c +5 starts at byte 5, which drops the 4-byte length header and leaves only the blocks.
  ASSERT_EQ(std::system(("tail -c +5 " + out + " > " + body).c_str()), 0);
  std::string keyHex;
  for (const uint8_t* k = AesBuiltInKey(); k < AesBuiltInKey() + 16; ++k) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", *k);
    keyHex += b;
  }
  // The test hands openssl the built-in key, so it expects the tool to encipher under that key.
  // -nopad is needed because the zero fill is not PKCS#7 padding and must not be stripped.
  ASSERT_EQ(std::system(("openssl enc -d -aes-128-ecb -nopad -K " + keyHex + " -in " + body + " -out " + dec).c_str()), 0);
  std::ifstream f(dec, std::ios::binary);
  std::string plain((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Without the header, openssl returns whole blocks, so the output is the text rounded up to a
  // multiple of 16 bytes.
  ASSERT_EQ(plain.size(), (text.size() + 15) / 16 * 16);
  EXPECT_EQ(plain.substr(0, text.size()), text);
  // And the tool reads its own output back.
  ASSERT_EQ(std::system((tool + " -d " + out + " " + dec).c_str()), 0);
  std::ifstream g(dec, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(g)), std::istreambuf_iterator<char>()), text);
  std::system(("rm -rf " + d).c_str());
}

}  // namespace
