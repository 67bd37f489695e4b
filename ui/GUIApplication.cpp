/*
 * Default print dialog: forwards to the printer list's own dialog.
 */
#include "ui/GUIApplication.h"

#include "framework/VlxPrinter.h"

int GUIApplication::ShowPrintDialog() {
  VlxPrinter* printers = GetPrinter();
  // Without a printer list the result is 0.
  return printers ? printers->ShowPrintDialog() : 0;
}
