// The hardware addresses of the machine's network adapters.
#pragma once

#include <cstdint>

#include "framework/VlxArray.h"

struct NetworkAdapterAddress {
  std::uint8_t bytes[6];  // the first six bytes of the hardware address, zero-padded
};

// Appends one record per network adapter that has a hardware address
// (loopback excluded). 1 when the list was read, 0 when it cannot be.
int GetNetworkAdapterAddresses(VlxArray<NetworkAdapterAddress>* out);
