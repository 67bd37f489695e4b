// GraphicsMagick is set up once for the whole process: initialised, with
// the resource limits of the decode path and a guard that refuses running
// programs (delegates) and fetching URLs. Every user of GraphicsMagick in
// the program calls this first.
#pragma once

void EnsureMagickReady();
