// The print path: a print task's output rectangle resampled from its
// source in sub-tiles.
#include "convert/NovarConvert.h"
#include "convert/NovarConvertPrepareRotatedCallback.h"

HRESULT NovarConvert::BeginPrepareRotated() { return E_NOTIMPL; }
HRESULT NovarConvert::PrepareRotated(NovarConvertPrepareRotatedCallback*) { return E_NOTIMPL; }
HRESULT NovarConvert::EndPrepareRotated() { return E_NOTIMPL; }
