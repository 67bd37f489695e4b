/*
 * Copies both texts at construction, cut on a character boundary; Replay writes one into the box
 * GetControl finds, or hands it to RestoreWithoutControl, then dispatches 1538 with recording off.
 */
#include "ui/history/HistoryElementEditBox.h"

#include "framework/VlxUtf8Cut.h"
#include "render/VlxGUICodes.h"
#include "render/VlxGUIEditBox.h"
#include "ui/GUI.h"

HistoryElementEditBoxBase::HistoryElementEditBoxBase(GUI* gui, const char* oldText, const char* newText)
    : m_gui(gui) {
  Utf8CopyCut(m_oldText, sizeof m_oldText, oldText);
  Utf8CopyCut(m_newText, sizeof m_newText, newText);
}

void HistoryElementEditBoxBase::Replay(const char* text) {
  VlxGUIEditBox* box = GetControl();
  if (!box) {
    RestoreWithoutControl(text);
    return;
  }
  box->SetText(text, false);
  m_gui->SetRecording(0);
  m_gui->OnControlEvent(VLX_GUI_EVENT_EDITBOX_CHANGE, box->id, box);
  m_gui->SetRecording(1);
}
