#pragma once
// The in-memory form of one loaded PSD document and of its layers.
//
// Every structure here is plain data, zero-filled when created, allocated
// with malloc/realloc and released by PsdFree (psd/PsdLoad.h). Callers read
// the fields directly; only the reader writes them.

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct PsdDocument;
struct PsdPattern;

// What one load reads (see PsdLoad.h).
namespace PsdLoadTag {
enum : int32_t { All = 0, Header = 1, Layers = 2, Merged = 3, Thumbnail = 4 };
}

// Section the reader is in.
namespace PsdSection {
enum : int32_t { Header = 0, ColorModeData = 1, ImageResources = 2, LayerAndMask = 3, ImageData = 4, Done = 5 };
}

namespace PsdColorMode {
enum : int32_t { Bitmap = 0, Grayscale = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Multichannel = 7, Duotone = 8, Lab = 9 };
}

// Layout of a pixel buffer a provider hands out.
namespace PsdPixelKind {
enum : int32_t {
  CmykAlpha = 0,  // width x height records of 5 bytes: K, Y, M, C (ink), alpha
  Argb = 1,       // width x height 32-bit values, alpha in the top byte
};
}

namespace PsdLayerKind {
enum : int32_t {
  Normal = 0, SectionEnd = 1, Folder = 2, SolidColor = 3, GradientFill = 4,
  Levels = 6, Curves = 7, BrightnessContrast = 8, ColorBalance = 9, HueSaturation = 10,
  SelectiveColor = 11, Threshold = 12, Invert = 13, Posterize = 14, ChannelMixer = 15,
  GradientMap = 16, PhotoFilter = 17, PatternFill = 19,
};
}

// Kind of a parsed additional-information record kept in a layer's list.
namespace PsdLayerInfoKind {
enum : int32_t {
  None = 0,
  Levels = 1, Curves = 2, BrightnessContrast = 3, ColorBalance = 4, HueSaturation = 5,
  SelectiveColor = 6, Threshold = 7, Invert = 8, Posterize = 9, ChannelMixer = 10,
  GradientMap = 11, PhotoFilter = 12,
  TypeTool = 13,
  Effects = 15,            // old form ("lrFX")
  EffectsDescriptor = 16,  // descriptor form ("lfx2")
  SolidColor = 17, GradientFill = 18, PatternFill = 19,
};
}

namespace PsdBlendMode {
enum : int32_t {
  Normal = 0, Dissolve = 1, Darken = 2, Multiply = 3, ColorBurn = 4, LinearBurn = 5,
  Lighten = 6, Screen = 7, ColorDodge = 8, LinearDodge = 9, Overlay = 10, SoftLight = 11,
  HardLight = 12, VividLight = 13, LinearLight = 14, PinLight = 15, HardMix = 16,
  Difference = 17, Exclusion = 18, Hue = 19, Saturation = 20, Color = 21, Luminosity = 22,
  PassThrough = 23,
};
}

// Section-divider types of "lsct".
namespace PsdSectionType {
enum : int32_t { Other = 0, OpenFolder = 1, ClosedFolder = 2, SectionEnd = 3 };
}

// Hooks. All optional; a setup callback stores them in the document.
//
// PsdLoadSetup: called once per load on the freshly zeroed document before
// the file is opened.
// PsdLayerFilter: asked once per layer (index 0 = bottom-most record) just
// before that layer's channel data; nonzero decodes the layer.
// PsdBufferProvider: answers a buffer the caller owns and the reader fills:
// `width` x `height` pixels of `kind` (PsdPixelKind), `requiredBytes` bytes.
// The provider must store the capacity of the buffer it answers in
// *bufferBytes; a buffer smaller than requiredBytes fails the load with
// PsdStatus::BadBufferSize, a null answer with PsdStatus::OutOfMemory. The
// reader never frees a provided buffer.
typedef void (*PsdLoadSetup)(PsdDocument* doc, void* userData);
typedef int (*PsdLayerFilter)(PsdDocument* doc, int layerIndex);
typedef void* (*PsdBufferProvider)(PsdDocument* doc, int width, int height, int kind,
                                   size_t requiredBytes, size_t* bufferBytes);

struct PsdLoadHooks {
  void* userData;  // never read by the reader
  PsdLayerFilter layerFilter;
  PsdBufferProvider layerBufferProvider;
  PsdBufferProvider mergedBufferProvider;
};

// The buffered big-endian input stream (psd/PsdStream.h).
struct PsdStream {
  FILE* file;
  uint8_t* buffer;    // PsdStreamBufferSize bytes, allocated at first use
  int32_t fill;       // bytes the buffer holds
  int32_t position;   // bytes of the buffer already handed out
  int64_t length;     // file length, measured when opened
  int64_t consumed;   // bytes read or skipped since the start of the file
};

struct PsdAlphaChannelInfo {
  char name[256];        // resource 1006
  int32_t unicodeNameLength;
  uint16_t* unicodeName; // resource 1045, units as stored (big-endian)
  int32_t identifier;    // resource 1053
  uint8_t* plane;        // width x height bytes, from the merged image
};

struct PsdChannelInfo {
  int16_t id;          // -2 user mask, -1 transparency, 0.. colour channels
  int64_t length;      // data length including the 2 compression bytes
  uint8_t restricted;  // "brst"
};

struct PsdLayerInfoEntry {
  int32_t kind;  // PsdLayerInfoKind
  void* record;
};

constexpr int PsdMaxLayerInfos = 20;

struct PsdDocumentLayer {
  int32_t kind;  // PsdLayerKind
  int32_t top, left, bottom, right;
  int32_t width, height;
  int16_t channelCount;
  PsdChannelInfo* channels;
  int32_t blendMode;  // PsdBlendMode
  uint8_t opacity;
  uint8_t clipping;
  uint8_t transparencyProtected;
  uint8_t visible;
  uint8_t obsolete;
  uint8_t pixelDataIrrelevant;

  struct Mask {
    int32_t top, left, bottom, right;
    int32_t width, height;
    uint8_t defaultColor;
    uint8_t relative;
    uint8_t disabled;
    uint8_t invert;
    uint8_t* plane;  // width x height bytes
  } mask;

  struct BlendingRanges {
    uint16_t sourceBlack, sourceWhite, destBlack, destWhite;  // composite grey
    int32_t channelCount;
    uint16_t* channelSourceBlack;
    uint16_t* channelSourceWhite;
    uint16_t* channelDestBlack;
    uint16_t* channelDestWhite;
  } blendingRanges;

  char name[256];

  uint32_t* argb;      // width x height, rows top to bottom
  uint8_t* cmykAlpha;  // width x height x 5 (K, Y, M, C, alpha)
  uint8_t ownsArgb;       // 0 when the buffer came from a provider
  uint8_t ownsCmykAlpha;

  int32_t infoCount;
  PsdLayerInfoEntry infos[PsdMaxLayerInfos];

  uint8_t adjustmentValid;
  uint8_t fillOpacity;

  int32_t unicodeNameLength;
  uint16_t* unicodeName;  // "luni", units as stored
  char* unicodeNameUtf8;   // the same name as UTF-8 (trailing NULs cut), or null

  uint32_t nameSourceId;
  uint32_t layerId;
  uint32_t layerVersion;

  uint8_t blendClippedElements;
  uint8_t blendInteriorElements;
  uint8_t knockout;
  uint8_t transparencyLock;
  uint8_t compositeLock;
  uint8_t positionLock;

  uint32_t sheetColor;
  int32_t referencePointX, referencePointY;

  uint8_t transparencyShapesLayer;
  uint8_t layerMaskAsGlobalMask;
  uint8_t vectorMaskAsGlobalMask;

  int32_t sectionType;       // PsdSectionType
  int32_t sectionBlendMode;  // PsdBlendMode

  PsdDocumentLayer* parent;  // enclosing folder, or null
};

struct PsdDocument {
  const char* path;  // as the caller gave it; not owned
  PsdStream stream;
  int32_t section;  // PsdSection
  int32_t loadTag;  // PsdLoadTag

  int32_t width, height;
  uint16_t channelCount;
  uint16_t depth;
  int32_t colorMode;  // PsdColorMode

  int32_t paletteCount;
  uint32_t* palette;

  char caption[256];

  struct ResolutionInfo {
    uint8_t present;
    float horizontal;
    int16_t horizontalUnit;
    int16_t widthUnit;
    float vertical;
    int16_t verticalUnit;
    int16_t heightUnit;
  } resolution;

  struct DisplayInfo {
    uint8_t present;
    uint32_t color;
    int16_t opacity;
    uint8_t kind;
  } display;

  struct AlphaChannels {
    uint8_t present;
    int16_t count;
    int16_t colorChannelCount;
    PsdAlphaChannelInfo* records;
  } alpha;

  int16_t targetLayer;

  struct LayerGroups {
    uint8_t present;
    int32_t count;
    uint16_t* ids;
  } groups;

  struct Thumbnail {
    uint8_t present;
    uint32_t format, width, height, widthBytes, totalSize, compressedSize;
    int16_t bitsPerPixel;
    int16_t planes;
    int32_t dataLength;
    uint8_t* data;  // as stored (JFIF for format 1)
  } thumbnail;

  struct VersionInfo {
    uint8_t present;
    uint32_t version;
    uint8_t hasRealMergedData;
    int32_t writerNameLength;
    uint16_t* writerName;
    int32_t readerNameLength;
    uint16_t* readerName;
    uint32_t fileVersion;
  } versionInfo;

  uint8_t copyrighted;          // 1034
  int32_t globalLightAngle;     // 1037
  int32_t globalLightAltitude;  // 1049
  uint8_t effectsVisible;       // 1042
  int16_t indexedColorCount;    // 1046
  int16_t transparencyIndex;    // 1047, -1 none

  int16_t layerCount;
  PsdDocumentLayer* layers;

  struct GlobalLayerMask {
    uint32_t overlayColor;
    int16_t opacity;
    uint8_t kind;
  } globalMask;

  int32_t patternCapacity;
  int32_t patternCount;
  PsdPattern* patterns;

  uint32_t* mergedArgb;      // width x height
  uint8_t* mergedCmykAlpha;  // width x height x 5, CMYK documents only
  uint8_t ownsMergedArgb;    // 0 when the buffer came from a provider
  uint8_t ownsMergedCmykAlpha;

  // Scratch buffers of the compositing renderer; freed by PsdFreeBlendBuffers.
  uint32_t* compositeBuffer;
  uint8_t* dissolveNoise;

  uint8_t* decodeBuffer;
  int64_t decodeCapacity;
  uint8_t* compressedBuffer;
  int64_t compressedCapacity;
  int64_t planeLength;
  int64_t slotLength;
  // Bytes of pixel and plane memory the rest of the load may still
  // allocate; set from the file length so that a small file cannot demand
  // gigabytes (see PsdTakeDecodeBudget).
  int64_t decodeBudget;

  PsdLoadHooks hooks;
};
