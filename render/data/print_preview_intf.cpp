/*
 * Holds the print resolution, bound to the configuration, and the one print-preview service that
 * the program shares.
 */
#include "render/data/print_preview_intf.h"

#include <utility>

#include "core/config/config_intf.h"

namespace quorix {

namespace {
constexpr std::int32_t DefaultPrintResolution = 300;

// A local static is built on first use, so the slot is ready however early a caller asks for it.
IPtr<IPrintPreview>& PrintPreviewSlot() {
  static IPtr<IPrintPreview> service;
  return service;
}
}  // namespace

std::int32_t PrintResolution = DefaultPrintResolution;

void RegisterPrintSettings(IConfiguration* configuration) {
  Bind(configuration, PrintResolution, "print", "resolution");
}

std::int32_t EffectivePrintResolution() {
  // A configured 600 stays 600, while 0 or -5 gives 300.
  return PrintResolution > 0 ? PrintResolution : DefaultPrintResolution;
}

IPrintPreview* GetPrintPreviewService() {
  return PrintPreviewSlot().get();
}

void SetPrintPreviewService(IPtr<IPrintPreview> service) {
  PrintPreviewSlot() = std::move(service);
}

}  // namespace quorix
