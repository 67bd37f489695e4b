/*
 * Builds the wrapped engine from the video manager and the application.
 */
#include "app/ConvertDXAppEngine.h"

#include "app/ConvertDXApp.h"

ConvertDXAppEngine::ConvertDXAppEngine(ConvertDXApp& app, VlxBaseVideoManager* videoManager)
    : m_engine(videoManager, &app) {}
