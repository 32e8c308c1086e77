// The page metrics of a printer under a page setup, the printer pages go to, the print step that
// puts one page of layers on it, and the print-preview service.
#pragma once

#include <QPrinter>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "render/data/print_preview_intf.h"

namespace quorix {

// a × b / c rounded half away from zero, in 64 bits; 0 when c is 0.
std::int32_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) noexcept;

class CPrintPageInfo final : public Implements<TSafeInterfacedObject, IPrintPageInfo> {
 public:
  // Sets the printer's orientation from the record, then reads the page from the printer: the
  // physical page and the printable area in pixels from the printable origin, and the used area
  // inside the margins, clipped to the printable area (empty when the margins leave nothing).
  CPrintPageInfo(const TPageSetupRec& pageSetup, QPrinter& printer);
  CPrintPageInfo(std::int32_t resolutionX, std::int32_t resolutionY, const TRect& physicalPage,
                 const TRect& printableArea, const TRect& usedArea);

  std::int32_t getResolutionX() override { return _resolutionX; }
  std::int32_t getResolutionY() override { return _resolutionY; }
  TRect getPhysicalPage() override { return _physicalPage; }
  TRect getPrintableArea() override { return _printableArea; }
  TRect getUsedArea() override { return _usedArea; }

 private:
  std::int32_t _resolutionX = 0;
  std::int32_t _resolutionY = 0;
  TRect _physicalPage;
  TRect _printableArea;
  TRect _usedArea;
};

// The intersection; all zeros when they do not overlap.
TRect IntersectRect(const TRect& a, const TRect& b) noexcept;

// The printer pages go to: the system's default printer, else a PDF file.
QPrinter& CurrentPrinter();
// Names the PDF file a page is printed to: on every print to the current printer when it prints to
// PDF, and for another PDF printer without a file; nothing cancels. Tests replace it.
using TPdfFileNameSource = std::function<std::optional<std::string>()>;
extern TPdfFileNameSource PdfFileNameSource;

using TPageRenderers = std::vector<IPtr<IPrintPageRenderer>>;

// Prints one page: each renderer in order draws into the used area between saving and restoring
// the painter. False when the printer could not start (or no PDF file was named). A renderer's
// exception ends the document and propagates.
bool PrintPage(QPrinter& printer, IPrintPageInfo* page, const TPageRenderers& renderers);

class CPrintPreview final : public Implements<TSafeInterfacedObject, IPrintPreview> {
 public:
  void print(const TPageRenderers& renderers, IInterface* data, TPageSetupRec& pageSetup,
             bool preview) override;
};

IPtr<IPrintPreview> create_print_preview_service();

}  // namespace quorix
