// Result codes of COM servers beside the general ones of platform/win32.
#pragma once

#include "platform/win32/ResultCodes.h"

constexpr HRESULT E_PENDING = MakeResult(0x8000000A);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeResult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeResult(0x80040111);
