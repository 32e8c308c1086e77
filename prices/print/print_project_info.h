// The printed page's header layer: the project's information table with the logo, and the frame
// of the used area, drawn over the picture. Plug-ins may draw their own header instead.
#pragma once

#include <QFont>
#include <QPainter>
#include <string>

#include "core/base/interfaced_objects.h"
#include "prices/model/proj_inf.h"
#include "render/data/print_preview_intf.h"

namespace quorix {

// The information table's canvas over a painter: font heights in pixels, widths from the font's
// metrics on the painter's device, bitmaps wrapped without copying.
class TPainterInfoCanvas final : public IInfoCanvas {
 public:
  explicit TPainterInfoCanvas(QPainter& painter);

  void setFont(const std::string& name, std::int32_t height) override;
  void setBold(bool bold) override;
  std::int32_t textWidth(std::string_view text) override;
  void fillRect(const TRect& rect) override;
  void line(TPoint from, TPoint to) override;
  void textRect(const TRect& clip, std::int32_t x, std::int32_t y, std::string_view text) override;
  void stretchDIB(const TRect& rect, const TDIB& dib) override;
  void saveState() override;
  void restoreState() override;

  QPainter& painter() { return _painter; }

 private:
  QPainter& _painter;
  QFont _font;
};

class CPrintPageRenderer final : public Implements<TSafeInterfacedObject, IPrintPageRenderer> {
 public:
  explicit CPrintPageRenderer(TProjectInfoBase* projectInfo) : _projectInfo(projectInfo) {}

  void preparePage(IPrintPageInfo* page, IInterface* data) override;
  // Maps the used area (one unit a printer pixel) onto target, then lets the header hooks draw in
  // order while they answer true, and after them the project information.
  void renderPage(IPrintPageInfo* page, QPainter& painter, const TRect& target) override;

 private:
  TProjectInfoBase* _projectInfo;  // the project's
};

IPtr<IPrintPageRenderer> CreatePrintPageRenderer(TProjectInfoBase* projectInfo);

// Lets the first logo plug-in draw the table's logo in place of the logo picture.
void InstallLogoPlugins();

}  // namespace quorix
