// What the program calls itself: the names in the log, the window title,
// crash reports and the registry.
#pragma once

namespace program_info {

inline constexpr char kProductName[] = "Orvalen";
inline constexpr char kVersionText[] = "3.6.1.1";
inline constexpr char kWordType[] = "x64";
// Selected when the registry names no language.
inline constexpr char kDefaultLanguage[] = "Russian";
// Under HKEY_LOCAL_MACHINE: "Language" and "ManualFileName".
inline constexpr char kRegistryKey[] = "Software\\Orvalen\\Orvalen";
inline constexpr int kSplashBitmap = 109;
inline constexpr int kApplicationIcon = 106;

}  // namespace program_info
