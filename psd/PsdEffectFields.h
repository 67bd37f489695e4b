#pragma once
// Fields shared by the old fixed-layout effect records ("lrFX").

#include <cstdint>

#include "psd/PsdDocument.h"

// A 16.16 fixed-point value (sizes, angles, distances) as its integer part.
int32_t PsdReadFixedInt(PsdDocument* doc);
// "8BIM" and a blend key into *mode; PsdStatus::BadBlendSignature when the
// signature is missing (*mode unchanged).
int PsdReadEffectBlendMode(PsdDocument* doc, int32_t* mode);
// The old-form record head: size (not used) and version. Answers 0 with
// *version set, or BadLength when fewer than 8 bytes are left before `end`.
int PsdReadEffectRecordHead(PsdDocument* doc, int64_t end, uint32_t* version);
