#include "platform/print/PrintDialog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/comdlg/ZenityRun.h"
#include "platform/print/CupsPrinter.h"
#include "platform/print/DevMode.h"
#include "platform/print/PrintForm.h"
#include "platform/print/Spooler.h"

namespace {

enum class Answer { Ok, Cancelled, Failed };

// Runs zenity with `args` and `input` (list rows) and collects its answer
// (standard output without the final line feed). zenity ends with 0 for OK
// and 1 for Cancel or a closed window; anything else, or no zenity at all,
// is a failure.
Answer RunZenity(const std::vector<std::string>& args, std::string* out, const std::string& input = std::string()) {
  std::string text, why;
  int status = 0;
  if (!CommDlgRunZenity(args, &text, &status, &why, input)) return Answer::Failed;
  if (status == 1) return Answer::Cancelled;
  if (status != 0) return Answer::Failed;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  *out = text;
  return Answer::Ok;
}

// The device name of a names block, or "".
std::string DeviceOf(HGLOBAL names) {
  const void* block = GlobalLock(names);
  std::string device;
  if (block != nullptr && GlobalSize(names) >= sizeof(DEVNAMES)) {
    const char* text = DevNamesText(block, GlobalSize(names),
                                    static_cast<const DEVNAMES*>(block)->wDeviceOffset);
    if (text) device = text;
  }
  if (block) GlobalUnlock(names);
  return device;
}

BOOL Fail(DWORD error) {
  SetCommDlgExtendedError(error);
  return FALSE;
}

}  // namespace

BOOL PrintDlgA(PRINTDLGA* pd) {
  SetCommDlgExtendedError(0);
  if (pd == nullptr || pd->lStructSize != sizeof(PRINTDLGA)) return Fail(CDERR_STRUCTSIZE);

  std::vector<CupsPrinterInfo> printers;
  DWORD error = 0;
  if (!ListCupsPrinters(&printers, &error)) return Fail(CDERR_INITIALIZATION);
  if (printers.empty()) return Fail(PDERR_NODEFAULTPRN);

  std::string current = pd->hDevNames ? DeviceOf(pd->hDevNames) : "";
  if (current.empty())
    for (const CupsPrinterInfo& p : printers)
      if (p.isDefault) current = p.name;

  // Step 1: the printer. Names and descriptions come from the print server
  // and may start with "-": they go on zenity's standard input, never as
  // words it might read as options. The hidden second column is the row's
  // index, the only thing zenity prints back, so that a printer named
  // "TRUE" cannot be mistaken for a tick.
  const std::vector<std::string> args = {"--list",          "--radiolist",      "--title=Print",
                                         "--text=Choose the printer.", "--column=", "--column=#",
                                         "--column=Printer", "--column=Description", "--hide-column=2",
                                         "--print-column=2"};
  std::string rows;
  for (std::size_t i = 0; i < printers.size(); ++i) {
    const CupsPrinterInfo& p = printers[i];
    rows += std::string(p.name == current ? "TRUE" : "FALSE") + "\n" + std::to_string(i) + "\n" +
            ZenityListCell(p.name) + "\n" +
            ZenityListCell(PrintFormLabel(p.info.empty() ? p.makeAndModel : p.info)) + "\n";
  }
  std::string chosen;
  Answer a = RunZenity(args, &chosen, rows);
  if (a == Answer::Cancelled) return FALSE;
  if (a == Answer::Failed) return Fail(CDERR_INITIALIZATION);
  // Exactly one row's index, or the answer is no printer.
  const CupsPrinterInfo* printer = nullptr;
  if (!chosen.empty() && chosen.size() < 10 && chosen.find_first_not_of("0123456789") == std::string::npos &&
      std::stoul(chosen) < printers.size())
    printer = &printers[std::stoul(chosen)];
  if (printer == nullptr) return Fail(PDERR_PRINTERNOTFOUND);

  CupsPrinterInfo info;
  CupsCapabilities caps;
  if (!QueryCupsPrinter(printer->name, &info, &caps, &error)) return Fail(PDERR_PRINTERNOTFOUND);

  // Start from the settings passed in when they are this printer's, else
  // from the printer's defaults.
  std::vector<BYTE> block(kDevModeBlockSize);
  auto* dm = reinterpret_cast<DEVMODEA*>(block.data());
  FillDefaultDevMode(info, caps, dm);
  if (pd->hDevMode != nullptr && printer->name == current) {
    const void* in = GlobalLock(pd->hDevMode);
    if (in != nullptr && IsValidDevMode(in, GlobalSize(pd->hDevMode)) &&
        FindMedia(caps, DevModeExtra(static_cast<const DEVMODEA*>(in))->media) != nullptr)
      std::memcpy(block.data(), in, kDevModeBlockSize);
    if (in != nullptr) GlobalUnlock(pd->hDevMode);
  }

  // Step 2: its settings. zenity's combo boxes start empty, so the form
  // says what is set now and an empty field keeps it.
  std::string paper, resolutions;
  for (const CupsMedia& m : caps.media) paper += (paper.empty() ? "" : "|") + PrintFormLabel(m.label);
  for (const CupsResolution& r : caps.resolutions)
    resolutions += (resolutions.empty() ? "" : "|") + PrintFormResolutionLabel(r.x, r.y);
  const bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
  std::string now = "Now: " + PrintFormLabel(dm->dmFormName) + ", " +
                    (landscape ? "Landscape" : "Portrait") + ", " +
                    PrintFormResolutionLabel(dm->dmPrintQuality, dm->dmYResolution) + ", " +
                    std::to_string(dm->dmCopies) + (dm->dmCopies == 1 ? " copy" : " copies") +
                    ". Fields left empty keep their setting.";
  std::vector<std::string> form = {"--forms",
                                   "--title=Print settings: " + printer->name,
                                   "--text=" + now,
                                   "--separator=|",
                                   "--add-combo=Paper size",
                                   "--combo-values=" + paper,
                                   "--add-combo=Orientation",
                                   "--combo-values=Portrait|Landscape",
                                   "--add-combo=Resolution",
                                   "--combo-values=" + resolutions,
                                   "--add-entry=Copies (1 to " + std::to_string(caps.copiesMax) + ")"};
  std::string answer;
  a = RunZenity(form, &answer);
  if (a == Answer::Cancelled) return FALSE;
  if (a == Answer::Failed) return Fail(CDERR_INITIALIZATION);
  PrintFormChoice choice;
  if (!ParsePrintForm(answer, caps, &choice)) return Fail(CDERR_DIALOGFAILURE);
  if (choice.media) ApplyMedia(*choice.media, dm);
  if (choice.orientation) dm->dmOrientation = static_cast<std::int16_t>(choice.orientation);
  if (choice.resolution) {
    dm->dmPrintQuality = static_cast<std::int16_t>(choice.resolution->x);
    dm->dmYResolution = static_cast<std::int16_t>(choice.resolution->y);
  }
  // A number the printer cannot print keeps the copies as they were.
  if (choice.copies) dm->dmCopies = static_cast<std::int16_t>(choice.copies);

  HGLOBAL mode = GlobalAlloc(GHND, kDevModeBlockSize);
  HGLOBAL names = CreateDevNames(info.makeAndModel.c_str(), info.name.c_str(), info.uri.c_str(),
                                 nullptr);
  if (mode == nullptr || names == nullptr) {
    GlobalFree(mode);
    GlobalFree(names);
    return Fail(CDERR_MEMALLOCFAILURE);
  }
  std::memcpy(GlobalLock(mode), block.data(), kDevModeBlockSize);
  GlobalUnlock(mode);
  GlobalFree(pd->hDevMode);
  GlobalFree(pd->hDevNames);
  pd->hDevMode = mode;
  pd->hDevNames = names;
  pd->nCopies = static_cast<WORD>(dm->dmCopies);
  return TRUE;
}
