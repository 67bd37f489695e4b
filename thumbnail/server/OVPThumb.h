// The thumbnail server library libovpthumb.so: one COM class that makes a
// project file's stored preview into a bitmap, and the four exports every
// in-process server offers. It shares nothing with the program but the
// project file's plain header and preview.
#pragma once

#include "platform/com/Guid.h"
#include "platform/win32/BaseTypes.h"

#define OVPTHUMB_EXPORT extern "C" __attribute__((visibility("default")))

// The thumbnail class: {5D3C8A41-7E92-4B06-A1F4-C93B27E6D058}.
inline constexpr CLSID CLSID_OVPThumb = {0x5D3C8A41, 0x7E92, 0x4B06, {0xA1, 0xF4, 0xC9, 0x3B, 0x27, 0xE6, 0xD0, 0x58}};

constexpr const char* kProjectMimeType = "application/x-orvalen-project";
constexpr const char* kThumbnailerProgram = "ovp-thumbnailer";  // beside the library

// The class factory of CLSID_OVPThumb asked for `iid`; *out is null on
// failure. CLASS_E_CLASSNOTAVAILABLE for another class, E_NOINTERFACE for
// an interface the factory lacks, E_OUTOFMEMORY.
OVPTHUMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
// S_OK when no factory or thumbnail object of the library is alive, else S_FALSE.
OVPTHUMB_EXPORT HRESULT DllCanUnloadNow();
// Registers the thumbnailer with the desktop of the current user (see
// Registration.h); the first failure's code, after every step was tried.
OVPTHUMB_EXPORT HRESULT DllRegisterServer();
// Undoes DllRegisterServer; S_OK whether or not anything was registered.
OVPTHUMB_EXPORT HRESULT DllUnregisterServer();
