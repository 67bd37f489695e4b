// Record types of the project file's tables. Each type belongs to exactly
// one kind of table: the root, a group, a layer or a surface table.
#pragma once

#include <cstdint>

namespace ProjectRecord {
// Root table.
constexpr std::uint32_t kPhotoOrientation = 0x101;  // 150 landscape, 100 portrait
constexpr std::uint32_t kOldLenseSize = 0x104;      // f32, not written
constexpr std::uint32_t kLenseOrientation = 0x105;  // stored swapped
constexpr std::uint32_t kLockWidth = 0x10A;
constexpr std::uint32_t kLockHeight = 0x10B;
constexpr std::uint32_t kIcmMode = 0x10C;
constexpr std::uint32_t kGroups = 0x111;
constexpr std::uint32_t kDepthSetupType = 0x150;
constexpr std::uint32_t kLenseSize = 0x160;
constexpr std::uint32_t kLenseType = 0x161;
constexpr std::uint32_t kViewDistance = 0x162;
constexpr std::uint32_t kLenseSetupManual = 0x163;
constexpr std::uint32_t kCustomOutputWidth = 0x191;
constexpr std::uint32_t kCustomOutputHeight = 0x192;
constexpr std::uint32_t kStereoscopeImageWidth = 0x193;
constexpr std::uint32_t kStereoscopeImageHeight = 0x194;
constexpr std::uint32_t kStereoscopeOffsetTop = 0x195;
constexpr std::uint32_t kStereoscopeCentersDistance = 0x196;
constexpr std::uint32_t kSaveFlagsFirst = 0x200;  // 0x200..0x205: save flags 0..5
// Output file names by file-name slot (0 the pitch test, then types 0, 1,
// 2, 6, 3, 4, 5).
constexpr std::uint32_t kOutputFileNames[8] = {0x17F, 0x106, 0x170, 0x171, 0x17E, 0x17A, 0x17B, 0x190};
// The order the writer puts the names in, as slots.
constexpr int kOutputFileNameWriteOrder[8] = {1, 2, 3, 4, 5, 6, 7, 0};

// Group table.
constexpr std::uint32_t kLayers = 0x112;

// Layer table.
constexpr std::uint32_t kSurfaces = 0x113;
constexpr std::uint32_t kDepth = 0x141;
constexpr std::uint32_t kPositionX = 0x142;
constexpr std::uint32_t kPositionY = 0x143;
constexpr std::uint32_t kScaleX = 0x144;
constexpr std::uint32_t kScaleY = 0x145;
constexpr std::uint32_t kPixelWidth = 0x146;
constexpr std::uint32_t kPixelHeight = 0x147;
constexpr std::uint32_t kSurfacesType = 0x148;
constexpr std::uint32_t kHeightMapHeight = 0x149;
constexpr std::uint32_t kEnabled = 0x14A;
constexpr std::uint32_t kRotation = 0x14D;
constexpr std::uint32_t kMirror = 0x14F;

// Surface table.
constexpr std::uint32_t kFileName = 0x121;
constexpr std::uint32_t kIgnored = 0x122;
constexpr std::uint32_t kSublayerWidth = 0x123;
constexpr std::uint32_t kSublayerHeight = 0x124;
constexpr std::uint32_t kPixelOffset = 0x125;
constexpr std::uint32_t kSublayerX = 0x126;
constexpr std::uint32_t kSublayerY = 0x127;
constexpr std::uint32_t kFileWidth = 0x128;
constexpr std::uint32_t kFileHeight = 0x129;
constexpr std::uint32_t kPixelKind = 0x12A;
constexpr std::uint32_t kSurfacePositionX = 0x131;
constexpr std::uint32_t kSurfacePositionY = 0x132;
constexpr std::uint32_t kSurfaceScaleX = 0x133;
constexpr std::uint32_t kSurfaceScaleY = 0x134;
constexpr std::uint32_t kSurfaceRotation = 0x135;
constexpr std::uint32_t kSublayerName = 0x14B;
constexpr std::uint32_t kOldLoadKind = 0x14C;
constexpr std::uint32_t kLoadKind = 0x14E;
constexpr std::uint32_t kCreationTimeLow = 0x180;
constexpr std::uint32_t kCreationTimeHigh = 0x181;
constexpr std::uint32_t kLastWriteTimeLow = 0x182;
constexpr std::uint32_t kLastWriteTimeHigh = 0x183;
constexpr std::uint32_t kBoundsFirst = 0x220;   // 0x220..0x223: left, top, right, bottom
constexpr std::uint32_t kCanvasPositionX = 0x230;
constexpr std::uint32_t kCanvasPositionY = 0x231;
constexpr std::uint32_t kCanvasSizeX = 0x232;
constexpr std::uint32_t kCanvasSizeY = 0x233;
constexpr std::uint32_t kCanvasRotation = 0x234;
}  // namespace ProjectRecord
