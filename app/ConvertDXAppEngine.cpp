#include "app/ConvertDXAppEngine.h"

#include "app/ConvertDXApp.h"

ConvertDXAppEngine::ConvertDXAppEngine(ConvertDXApp& app, VlxBaseVideoManager* videoManager)
    : ConvertDXAppConvertApplication(app), m_engine(videoManager, this) {}

HRESULT ConvertDXAppEngine::ProcessNewVariant() { return E_NOTIMPL; }
