// 32-bit result codes: negative means failure. The numeric values are the
// ones stored files, callers and tests rely on.
#pragma once

#include "platform/win32/BaseTypes.h"

// Converts the unsigned hex pattern to the signed type, so the 0x8... constants become negative
// and FAILED holds for them; for example, 0x80004005 gives a negative E_FAIL.
constexpr HRESULT MakeResult(std::uint32_t v) { return static_cast<HRESULT>(v); }

// Only the sign counts: S_FALSE (1), like any positive value, is a success.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002);
constexpr HRESULT E_POINTER = MakeResult(0x80004003);
constexpr HRESULT E_ABORT = MakeResult(0x80004004);
constexpr HRESULT E_FAIL = MakeResult(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeResult(0x8000FFFF);
// Equal to HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), so the two spellings compare equal.
constexpr HRESULT E_ACCESSDENIED = MakeResult(0x80070005);
constexpr HRESULT E_HANDLE = MakeResult(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057);
constexpr HRESULT STG_E_FILENOTFOUND = MakeResult(0x80030002);
constexpr HRESULT STG_E_PATHNOTFOUND = MakeResult(0x80030003);
constexpr HRESULT STG_E_ACCESSDENIED = MakeResult(0x80030005);
constexpr HRESULT STG_E_WRITEFAULT = MakeResult(0x8003001D);
constexpr HRESULT STG_E_READFAULT = MakeResult(0x8003001E);
constexpr HRESULT STG_E_MEDIUMFULL = MakeResult(0x80030070);
constexpr HRESULT NTE_BAD_HASH = MakeResult(0x80090002);

// Win32 error numbers that travel inside results (HRESULT_FROM_WIN32).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_CANCELLED = 1223;

// Zero, and values whose bit pattern is already negative, pass through unchanged, so ERROR_SUCCESS
// gives S_OK. Other values keep their low 16 bits under the 0x8007 prefix; for example,
// ERROR_ALREADY_EXISTS (183 = 0xB7) gives 0x800700B7.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD e) {
  return static_cast<HRESULT>(e) <= 0 ? static_cast<HRESULT>(e)
                                      : static_cast<HRESULT>((e & 0x0000FFFF) | 0x80070000u);
}
