/*
 * Tests the MD5 code three ways: against the published RFC 1321 sample digests, through every
 * split of the input into Update calls, and against the system md5sum tool on a file. The class
 * wrapper is also checked on each RFC sample and in its empty state. The split test also confirms
 * that Final leaves the context entirely zero.
 */
#include "framework/VlxMd5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// Runs the full Init, Update, Final and hex sequence over one string in a single Update call.
std::string HexOf(const std::string& text) {
  Md5Context ctx;
  Md5Init(&ctx);
  Md5Update(&ctx, text.data(), std::uint32_t(text.size()));
  std::uint8_t digest[16];
  Md5Final(digest, &ctx);
  char hex[33];
  Md5ToHex(digest, hex);
  return hex;
}

TEST(Md5, Rfc1321TestSuite) {
  const struct {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexOf(c.input), c.digest) << '"' << c.input << '"';
    CMD5 wrapped(c.input);
    ASSERT_NE(wrapped.GetDigestText(), nullptr);
    EXPECT_STREQ(wrapped.GetDigestText(), c.digest);
  }
  // Without a text, no digest is reported.
  CMD5 empty;
  EXPECT_EQ(empty.GetDigestText(), nullptr);
}

TEST(Md5, SplitFeedingMatchesOneRunAndContextIsWiped) {
  // A fixed seed gives the same bytes on every run, so failures can be reproduced.
  std::mt19937 rng(7);
  std::string data(5000, '\0');
  for (auto& ch : data) ch = char(rng());
  const std::string whole = HexOf(data);
  // Run sizes straddling the 64-byte block edges.
  for (std::size_t step : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 1000u}) {
    Md5Context ctx;
    Md5Init(&ctx);
    for (std::size_t pos = 0; pos < data.size(); pos += step) {
      const std::size_t n = std::min(step, data.size() - pos);
      Md5Update(&ctx, data.data() + pos, std::uint32_t(n));
    }
    std::uint8_t digest[16];
    Md5Final(digest, &ctx);
    char hex[33];
    Md5ToHex(digest, hex);
    EXPECT_EQ(whole, hex) << "step " << step;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&ctx);
    // ASSERT stops at the first nonzero byte rather than reporting every one.
    for (std::size_t i = 0; i < sizeof(ctx); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  }
}

// Writes 70001 random bytes to a temporary file and compares the digest with the md5sum
// command-line tool.
TEST(Md5, AgreesWithMd5sum) {
  char path[] = "/tmp/orvalen-md5-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::mt19937 rng(11);
  std::string data(70001, '\0');
  for (auto& ch : data) ch = char(rng());
  ASSERT_EQ(write(fd, data.data(), data.size()), ssize_t(data.size()));
  close(fd);
  const std::string cmd = std::string("md5sum ") + path;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char out[33] = {};
  // md5sum prints the 32 hex digits before the file name, so only the first 32 characters are
  // read.
  ASSERT_EQ(std::fread(out, 1, 32, p), 32u);
  pclose(p);
  unlink(path);
  EXPECT_EQ(HexOf(data), std::string(out));
}

}  // namespace
