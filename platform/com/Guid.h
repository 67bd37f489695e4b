// Globally unique identifiers naming COM classes and interfaces. The
// interface ids of platform/com are our own values: nothing outside this
// program speaks these interfaces.
#pragma once

#include <cstdint>
#include <string>

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  friend bool operator==(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }

// The registry form in lower case: "{5d3c8a41-7e92-4b06-a1f4-c93b27e6d058}".
std::string GuidToString(const GUID& guid);
