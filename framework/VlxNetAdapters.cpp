/*
 * Walks the system's interface list and turns every link-layer (AF_PACKET) entry that is not
 * loopback into a six-byte address record. A shorter address is zero-padded and a longer one keeps
 * its first six bytes.
 */
#include "framework/VlxNetAdapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

int GetNetworkAdapterAddresses(VlxArray<NetworkAdapterAddress>* out) {
  ifaddrs* list = nullptr;
  // On failure `out` is left untouched.
  if (getifaddrs(&list) != 0) return 0;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    NetworkAdapterAddress record{};
    std::memcpy(record.bytes, ll->sll_addr, std::min<std::size_t>(ll->sll_halen, sizeof(record.bytes)));
    out->Add(record);
  }
  freeifaddrs(list);
  return 1;
}
