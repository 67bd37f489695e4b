/*
 * Turns CUPS destinations into the program's printer records and settings blocks. ListCupsPrinters
 * and QueryCupsPrinter first make the calling thread refuse password prompts, then ask the default
 * server. QueryCupsPrinter also copies the destination's details, and ReadCapabilities reduces
 * them to usable media and resolutions, with the default at the front and a fallback when the
 * printer says nothing. FillDefaultDevMode builds a settings block from those capabilities and
 * relies on both lists being non-empty; ApplyMedia is the step that writes one media into a block.
 * libcups failures become Win32 codes through the thread's last CUPS error.
 */
#include "platform/print/CupsPrinter.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/print/Spooler.h"

namespace {

// Owners of libcups allocations.
struct DestsDeleter {
  // The destination count from cupsGetDests2, kept because cupsFreeDests frees the whole array and
  // needs its length.
  int count;
  void operator()(cups_dest_t* d) const { cupsFreeDests(count, d); }
};
struct DestDeleter {
  // cupsGetNamedDest returns a single destination, so it is freed as an array of one.
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct InfoDeleter {
  void operator()(cups_dinfo_t* i) const { cupsFreeDestInfo(i); }
};

// Reads the calling thread's last CUPS status. The OK statuses give 0, a missing printer gives
// ERROR_INVALID_PRINTER_NAME, and every other status counts as the server being unreachable.
DWORD ErrorFromCups() {
  switch (cupsLastError()) {
    case IPP_STATUS_OK:
    case IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED:
    case IPP_STATUS_OK_CONFLICTING:
      return 0;
    case IPP_STATUS_ERROR_NOT_FOUND:
      return ERROR_INVALID_PRINTER_NAME;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL:
    default:
      return RPC_S_SERVER_UNAVAILABLE;
  }
}

// An absent option reads as the empty string, so the text fields filled from it never hold null.
std::string Option(const cups_dest_t* d, const char* name) {
  const char* v = cupsGetOption(name, d->num_options, d->options);
  return v ? v : "";
}

CupsPrinterInfo InfoOf(const cups_dest_t* d) {
  CupsPrinterInfo p;
  p.name = d->name;
  p.uri = Option(d, "printer-uri-supported");
  p.makeAndModel = Option(d, "printer-make-and-model");
  p.info = Option(d, "printer-info");
  p.location = Option(d, "printer-location");
  p.isDefault = d->is_default != 0;
  // The state is compared as text: "5" is IPP's stopped state, and any other value or an absent
  // option counts as not paused.
  p.paused = Option(d, "printer-state") == "5";
  return p;
}

// Copies at most capacity - 1 bytes and always ends with a zero, cutting longer text; a
// 40-character name put into a 32-byte field keeps its first 31 characters.
void CopyText(char* dst, std::size_t capacity, const std::string& src) {
  std::size_t n = std::min(capacity - 1, src.size());
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

// The label is the server's localized name when there is one, otherwise a short name or the size.
// Sizes and margins are copied unchanged, in hundredths of a millimetre.
CupsMedia MediaOf(cups_dest_t* dest, cups_dinfo_t* info, const cups_size_t& size) {
  CupsMedia m;
  m.name = size.media;
  // cupsLocalizeDestMedia takes a non-const size, so it is given a copy and `size` stays as read.
  cups_size_t copy = size;
  const char* label = cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, dest, info, 0, &copy);
  m.label = label && *label ? label : size.media;
  if (m.label == m.name) {
    // Not localized: the media's usual short name ("A4", "Letter"), or its size.
    const pwg_media_t* pwg = pwgMediaForPWG(size.media);
    if (pwg != nullptr && pwg->ppd != nullptr) {
      m.label = pwg->ppd;
    } else {
      // A 21000 x 29700 size prints as "210.0 x 297.0 mm"; two int values in this form always fit
      // in 64 bytes.
      char text[64];
      std::snprintf(text, sizeof text, "%.1f x %.1f mm", size.width / 100.0, size.length / 100.0);
      m.label = text;
    }
  }
  m.width = size.width;
  m.length = size.length;
  m.left = size.left;
  m.right = size.right;
  m.top = size.top;
  m.bottom = size.bottom;
  return m;
}

// Keeps only media a settings record can hold: a name that fits DEVMODE_CUPSEXTRA::media with its
// zero, paper within the record's limits, and margins that leave at least 10 mm printable each
// way. These are the same bounds IsValidDevMode applies. A4 with 6.35 mm side margins passes,
// since 635 + 635 <= 21000 - 1000.
bool Usable(const CupsMedia& m) {
  return !m.name.empty() && m.name.size() < CCHMEDIANAME && m.width >= kMinPaperHundredthsMm &&
         m.length >= kMinPaperHundredthsMm && m.width <= kMaxPaperTenthsMm * 10 &&
         m.length <= kMaxPaperTenthsMm * 10 && m.left >= 0 && m.right >= 0 && m.top >= 0 &&
         m.bottom >= 0 && m.left + m.right <= m.width - kMinPaperHundredthsMm &&
         m.top + m.bottom <= m.length - kMinPaperHundredthsMm;
}

// Fills `caps`, which the caller has reset. Afterwards media and resolutions each hold at least
// one entry, because each list has a fallback.
void ReadCapabilities(cups_dest_t* dest, cups_dinfo_t* info, CupsCapabilities* caps) {
  http_t* http = CUPS_HTTP_DEFAULT;
  // Media: the default first, then every other one the printer lists.
  std::string defaultMedia;
  if (ipp_attribute_t* a = cupsFindDestDefault(http, dest, info, "media")) {
    if (const char* s = ippGetString(a, 0, nullptr)) defaultMedia = s;
  }
  int count = cupsGetDestMediaCount(http, dest, info, 0);
  for (int i = 0; i < count; ++i) {
    cups_size_t size;
    if (!cupsGetDestMediaByIndex(http, dest, info, i, 0, &size)) continue;
    CupsMedia m = MediaOf(dest, info, size);
    if (!Usable(m)) continue;
    // A name seen earlier wins, so only the first usable size listed under each media name is
    // kept.
    if (std::any_of(caps->media.begin(), caps->media.end(),
                    [&](const CupsMedia& o) { return o.name == m.name; }))
      continue;
    // When the default appears in the list, it goes to the front.
    if (m.name == defaultMedia)
      caps->media.insert(caps->media.begin(), m);
    else
      caps->media.push_back(m);
  }
  // When the default was not placed in front while walking the list, it is looked up by name and
  // inserted first. An empty default name leaves the list's order unchanged.
  if (caps->media.empty() || caps->media.front().name != defaultMedia) {
    cups_size_t size;
    if (!defaultMedia.empty() &&
        cupsGetDestMediaByName(http, dest, info, defaultMedia.c_str(), 0, &size)) {
      CupsMedia m = MediaOf(dest, info, size);
      if (Usable(m)) caps->media.insert(caps->media.begin(), m);
    }
  }
  if (caps->media.empty()) {
    // A printer that tells nothing of its media: A4 without margins.
    CupsMedia a4;
    a4.name = "iso_a4_210x297mm";
    a4.label = "A4";
    a4.width = 21000;
    a4.length = 29700;
    caps->media.push_back(a4);
  }

  // Adds one resolution in dots per inch and drops values outside the record's limits and
  // duplicates. Dots per centimetre are converted with rounding, so 118 x 118 per cm becomes 300 x
  // 300 dpi.
  auto addResolution = [&](int x, int y, ipp_res_t units, bool front) {
    if (units == IPP_RES_PER_CM) {
      x = static_cast<int>(x * 2.54 + 0.5);
      y = static_cast<int>(y * 2.54 + 0.5);
    }
    if (x < kMinPrinterDpi || y < kMinPrinterDpi || x > kMaxPrinterDpi || y > kMaxPrinterDpi)
      return;
    for (const CupsResolution& r : caps->resolutions)
      if (r.x == x && r.y == y) return;
    if (front)
      caps->resolutions.insert(caps->resolutions.begin(), {x, y});
    else
      caps->resolutions.push_back({x, y});
  };
  if (ipp_attribute_t* a = cupsFindDestSupported(http, dest, info, "printer-resolution")) {
    for (int i = 0; i < ippGetCount(a); ++i) {
      int y = 0;
      ipp_res_t units = IPP_RES_PER_INCH;
      int x = ippGetResolution(a, i, &y, &units);
      addResolution(x, y, units, false);
    }
  }
  // The default is removed wherever it was listed and added again at the front, so it appears once
  // and first. A default outside the limits is removed and not added back.
  if (ipp_attribute_t* a = cupsFindDestDefault(http, dest, info, "printer-resolution")) {
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    int x = ippGetResolution(a, 0, &y, &units);
    caps->resolutions.erase(std::remove_if(caps->resolutions.begin(), caps->resolutions.end(),
                                           [&](const CupsResolution& r) {
                                             return r.x == x && r.y == y;
                                           }),
                            caps->resolutions.end());
    addResolution(x, y, units, true);
  }
  // Printers that do not say (many driverless ones): 300 dpi.
  if (caps->resolutions.empty()) caps->resolutions.push_back({300, 300});

  if (ipp_attribute_t* a = cupsFindDestDefault(http, dest, info, "orientation-requested"))
    caps->landscapeDefault = ippGetInteger(a, 0) == IPP_ORIENT_LANDSCAPE;
  if (ipp_attribute_t* a = cupsFindDestDefault(http, dest, info, "copies")) {
    int c = ippGetInteger(a, 0);
    if (c >= 1 && c <= kMaxPrinterCopies) caps->copiesDefault = c;
  }
  if (ipp_attribute_t* a = cupsFindDestSupported(http, dest, info, "copies")) {
    int upper = 0;
    // Only a range value gives an upper bound; any other form leaves copiesMax at its default.
    if (ippGetValueTag(a) == IPP_TAG_RANGE) ippGetRange(a, 0, &upper);
    // The bound is clamped to kMaxPrinterCopies so that a settings record can store it.
    if (upper >= 1) caps->copiesMax = std::min(upper, kMaxPrinterCopies);
  }
}

// Matches the media name by prefix, so "iso_a4_210x297mm" gives DMPAPER_A4. Names without a listed
// prefix give DMPAPER_USER.
short PaperCodeOf(const std::string& media) {
  struct Entry {
    const char* prefix;
    short code;
  };
  static const Entry table[] = {{"na_letter_", DMPAPER_LETTER}, {"na_legal_", DMPAPER_LEGAL},
                                {"iso_a3_", DMPAPER_A3},        {"iso_a4_", DMPAPER_A4},
                                {"iso_a5_", DMPAPER_A5}};
  for (const Entry& e : table)
    if (media.rfind(e.prefix, 0) == 0) return e.code;
  return DMPAPER_USER;
}

}  // namespace

void RefuseCupsPasswordPrompts() {
  // Returning null gives libcups no password, so a request that needs one fails instead of waiting
  // for input.
  cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*, void*) -> const char* {
    return nullptr;
  }, nullptr);
}

bool ListCupsPrinters(std::vector<CupsPrinterInfo>* printers, DWORD* error) {
  // Cleared first, so the list is empty when the server cannot be asked.
  printers->clear();
  RefuseCupsPasswordPrompts();
  cups_dest_t* raw = nullptr;
  int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &raw);
  std::unique_ptr<cups_dest_t, DestsDeleter> dests(raw, DestsDeleter{n});
  // cupsGetDests2 returns 0 both for a server with no printers and for one that did not answer;
  // the last error tells the two apart.
  if (n == 0) {
    // No destinations is only a failure when the server did not answer.
    DWORD e = ErrorFromCups();
    if (e != 0) {
      *error = e;
      return false;
    }
  }
  for (int i = 0; i < n; ++i) {
    // Instances are named option sets of a queue, not separate printers.
    if (raw[i].instance != nullptr) continue;
    printers->push_back(InfoOf(&raw[i]));
  }
  // Job counts come from the active-job list, one request for all printers.
  cups_job_t* jobs = nullptr;
  int jobCount = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
  // Each active job adds one to the printer its dest names. Jobs for queues not in the list are
  // ignored.
  for (int j = 0; j < jobCount; ++j)
    for (CupsPrinterInfo& p : *printers)
      if (jobs[j].dest && p.name == jobs[j].dest) ++p.jobs;
  // An empty or failed job request frees nothing, and the printers are still returned, with zero
  // jobs.
  if (jobCount > 0) cupsFreeJobs(jobCount, jobs);
  *error = 0;
  return true;
}

bool QueryCupsPrinter(const std::string& name, CupsPrinterInfo* printer, CupsCapabilities* caps,
                      DWORD* error) {
  if (name.empty()) {
    *error = ERROR_INVALID_PRINTER_NAME;
    return false;
  }
  RefuseCupsPasswordPrompts();
  std::unique_ptr<cups_dest_t, DestDeleter> dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr));
  if (!dest) {
    // A null result with no error means the name was not found, so it is reported as an invalid
    // name. Server errors pass through unchanged.
    DWORD e = ErrorFromCups();
    *error = e == 0 || e == ERROR_INVALID_PRINTER_NAME ? ERROR_INVALID_PRINTER_NAME : e;
    return false;
  }
  // cupsGetNamedDest falls back to the default printer for a null name
  // only; still, insist on the exact name.
  if (name != dest->name) {
    *error = ERROR_INVALID_PRINTER_NAME;
    return false;
  }
  if (printer) {
    *printer = InfoOf(dest.get());
    const char* def = cupsGetDefault2(CUPS_HTTP_DEFAULT);
    // Compared with the server's default name; when the server reports no default, this stays
    // false.
    printer->isDefault = def && name == def;
  }
  // `caps` is reset before it is filled, so a reused struct does not keep media or resolutions
  // from an earlier printer.
  if (caps) {
    *caps = CupsCapabilities{};
    std::unique_ptr<cups_dinfo_t, InfoDeleter> info(
        cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    // Without destination details no capabilities can be read. `printer` may already be filled
    // when this fails.
    if (!info) {
      *error = RPC_S_SERVER_UNAVAILABLE;
      return false;
    }
    ReadCapabilities(dest.get(), info.get(), caps);
  }
  *error = 0;
  return true;
}

// The exact size and margins go to the extra part, and the size in tenths of a millimetre goes to
// the DEVMODEA fields. 21000 becomes 2100 there, and anything above 327670 is held at 32767 while
// the extra part keeps the full value.
void ApplyMedia(const CupsMedia& m, DEVMODEA* block) {
  DEVMODE_CUPSEXTRA* e = DevModeExtra(block);
  CopyText(e->media, sizeof e->media, m.name);
  CopyText(block->dmFormName, sizeof block->dmFormName, m.label);
  e->paperWidth = m.width;
  e->paperLength = m.length;
  e->marginLeft = m.left;
  e->marginTop = m.top;
  e->marginRight = m.right;
  e->marginBottom = m.bottom;
  block->dmPaperSize = PaperCodeOf(m.name);
  block->dmPaperWidth = static_cast<std::int16_t>(std::min(m.width / 10, 32767));
  block->dmPaperLength = static_cast<std::int16_t>(std::min(m.length / 10, 32767));
}

// Clears the whole block, extra part included, before setting fields. `caps` must be filled by
// QueryCupsPrinter, whose lists are never empty and whose front entries are the printer's
// defaults.
void FillDefaultDevMode(const CupsPrinterInfo& printer, const CupsCapabilities& caps,
                        DEVMODEA* block) {
  std::memset(block, 0, kDevModeBlockSize);
  CopyText(block->dmDeviceName, sizeof block->dmDeviceName, printer.name);
  block->dmSpecVersion = DM_SPECVERSION;
  // Stores a digest of make and model, so a saved block shows as stale once the driver changes.
  block->dmDriverVersion = DriverVersionFor(printer.makeAndModel.c_str());
  block->dmSize = sizeof(DEVMODEA);
  block->dmDriverExtra = sizeof(DEVMODE_CUPSEXTRA);
  block->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                    DM_PRINTQUALITY | DM_YRESOLUTION | DM_FORMNAME;
  block->dmOrientation = caps.landscapeDefault ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  block->dmCopies = static_cast<std::int16_t>(caps.copiesDefault);
  block->dmPrintQuality = static_cast<std::int16_t>(caps.resolutions.front().x);
  block->dmYResolution = static_cast<std::int16_t>(caps.resolutions.front().y);
  ApplyMedia(caps.media.front(), block);
}

// The result points into caps.media and stays valid only while that vector is unchanged.
const CupsMedia* FindMedia(const CupsCapabilities& caps, const char* name) {
  for (const CupsMedia& m : caps.media)
    if (m.name == name) return &m;
  return nullptr;
}
