// The final names a generation writes under a saved name: one a variant of
// the replacing layers and an image of that variant, as the run makes them
// (ResultFileName.h). Asking about the files a chosen name would replace
// needs all of them, not the chosen name alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/ConvertInfo.h"

// The sub-layer names of the replacing layers' current surfaces, in the
// order of `counters` (from InitReplaceCounters); a layer whose surface has
// no picture adds none.
std::vector<std::string> GetReplacingLayerNames(const ConvertInfo& model,
                                                const std::vector<ConvertInfo::ReplaceStruct*>& counters);

// Every name a generation of `outputType` writes for `model` as it stands
// when the type's saved name is `savedName`, in the order the run writes
// them (the pitch-test sheet, type 7, is written under the name itself);
// `addLayerNames` is the preference that adds the replacing layers'
// sub-layer names. Empty for an empty saved name (temporary results) and
// for a project whose variants the run refuses. The replacing layers'
// counters are left at the first variant, where a run leaves them.
std::vector<std::string> ListResultFileNames(ConvertInfo& model, std::uint32_t outputType,
                                             const std::string& savedName, bool addLayerNames);
