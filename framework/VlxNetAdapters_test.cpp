/*
 * Checks GetNetworkAdapterAddresses against /sys/class/net. Each listed adapter is formatted as a
 * lower-case colon-separated address string and collected in a set. Every interface except lo
 * whose address file holds 17 characters and whose type file reads 1 must appear in that set. The
 * check runs one way only: extra entries in the list do not fail it.
 */
#include "framework/VlxNetAdapters.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

// Every adapter /sys lists with a six-byte address appears in the list.
TEST(NetworkAdapters, MatchTheAddressesSysLists) {
  VlxArray<NetworkAdapterAddress> list;
  ASSERT_EQ(GetNetworkAdapterAddresses(&list), 1);
  std::set<std::string> got;
  for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
    // 17 characters (six pairs and five colons) plus the NUL.
    char text[18];
    const auto& b = list[i].bytes;
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
    got.insert(text);
  }
  DIR* d = opendir("/sys/class/net");
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name == "lo") continue;
    std::ifstream in("/sys/class/net/" + name + "/address");
    std::string addr;
    std::getline(in, addr);
    std::ifstream typeIn("/sys/class/net/" + name + "/type");
    int type = 0;
    typeIn >> type;
    // Interfaces with another type or address length are not checked.
    if (addr.size() == 17 && type == 1) {
      EXPECT_TRUE(got.count(addr)) << name << " " << addr;
    }
  }
  closedir(d);
}

}  // namespace
