// The printed page as its layers see it: the page metrics, and a renderer that draws one layer.
// The print-preview service prepares every renderer of a page once, then has each draw into the
// same page.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/interfaces.h"
#include "core/base/types.h"

class QPainter;

namespace quorix {

struct IConfiguration;

// [print] "resolution": pixels per inch of the pictures both renderers print; a value of 0 or less
// reads as 300.
extern std::int32_t PrintResolution;
void RegisterPrintSettings(IConfiguration* configuration);
std::int32_t EffectivePrintResolution();

// How a page is set up for printing: the orientation and the four margins (Left, Top, Right,
// Bottom), each in hundredths of a millimetre.
struct TPageSetupRec {
  bool psrLandscape = false;
  TRect psrMargins;
};

// Rectangles are in printer pixels, with the origin at the top left of the printable area.
struct IPrintPageInfo : virtual IInterface {
  static constexpr TGUID iid = "{53D64D3B-7008-45EB-B944-72B8253D6FFE}"_guid;
  // Pixels per inch.
  virtual std::int32_t getResolutionX() = 0;
  virtual std::int32_t getResolutionY() = 0;
  virtual TRect getPhysicalPage() = 0;
  virtual TRect getPrintableArea() = 0;
  virtual TRect getUsedArea() = 0;
};

struct IPrintPageRenderer : virtual IInterface {
  static constexpr TGUID iid = "{D8EAA5D3-AC5C-43B9-8E5B-FDBA41D60179}"_guid;
  // Once per print or preview, before any drawing; data is the job's wait window, through which
  // the renderer shows its progress.
  virtual void preparePage(IPrintPageInfo* page, IInterface* data) = 0;
  // Draws the layer so that the page's used area maps onto target.
  virtual void renderPage(IPrintPageInfo* page, QPainter& painter, const TRect& target) = 0;
};

// Previews a page of layers and prints it.
struct IPrintPreview : virtual IInterface {
  static constexpr TGUID iid = "{31A42038-4CB2-472E-BD61-F0CF700F369C}"_guid;
  // Prepares every renderer in order with data, then shows the page in the preview window (preview)
  // or prints it at once.
  virtual void print(const std::vector<IPtr<IPrintPageRenderer>>& renderers, IInterface* data,
                     TPageSetupRec& pageSetup, bool preview) = 0;
};

// The print-preview service, kept from start-up to shutdown; the print commands do nothing while
// it is empty.
IPrintPreview* GetPrintPreviewService();
void SetPrintPreviewService(IPtr<IPrintPreview> service);

// A plug-in that draws the firm's logo in the printed header instead of the logo picture.
struct ILogoPlugin : virtual IInterface {
  static constexpr TGUID iid = "{9C7C7367-4CB5-4A03-B0E2-11E9684E7277}"_guid;
  // Draws the logo at the rectangle's top-left with its height (not when measureOnly) and moves
  // the rectangle's left edge past it.
  virtual void drawLogo(QPainter& painter, TRect& rect, std::int32_t resolution, bool measureOnly) = 0;
};

// A plug-in that draws the printed header itself.
struct IPrintInfoHook : virtual IInterface {
  static constexpr TGUID iid = "{A4690779-0F68-413D-9584-2C5B7CEEED3B}"_guid;
  // rect is (0, 0, used width, used height) in printer pixels, resolution the pixels per inch
  // across. False: neither the later hooks nor the standard header draw.
  virtual bool drawInfo(QPainter& painter, const TRect& rect, std::int32_t resolution) = 0;
};

}  // namespace quorix
