// The print-preview window: the page drawn at the scale that fits the window, with its margin
// guides, its printable area, every layer and a drop shadow; from it the user prints the page.
#pragma once

#include <QColor>
#include <QSize>
#include <cstdint>
#include <functional>
#include <string>

#include "prices/print/print_preview_impl.h"
#include "ui/forms/vcl_forms_overlay.h"

class QAction;
class QPainter;
class QStatusBar;
class QToolBar;

namespace quorix {

class TClearScrollbox;

// The main window's title, which the preview's caption starts with; the shell gives it. Without
// it the product name stands.
using TTitleTextSource = std::function<std::string()>;
extern TTitleTextSource PreviewTitleSource;

// Where the page lies in a client area of the given size: the three rectangles scaled to fit and
// centred.
struct TPreviewGeometry {
  TRect physical;
  TRect printable;
  TRect used;
};
TPreviewGeometry PreviewGeometry(IPrintPageInfo& page, QSize client, std::int32_t borderWidth);

// Paints the preview of the page (none: only the background) over the whole client area. A layer
// that raises is logged, its failure is marked on the page and the next layers still draw; answers
// false when one did.
bool PaintPreview(QPainter& painter, QSize client, std::int32_t borderWidth, const QColor& background,
                  IPrintPageInfo* page, const TPageRenderers& renderers);

class TPrintPreviewForm final : public TOverlayForm {
 public:
  static constexpr const char* kCaption = "Предварительный просмотр";
  // The drop shadow's offset.
  static constexpr std::int32_t kShadowOffset = 5;

  struct TActionRow {
    const char* id;
    const char* text;
    const char* hint;
    const char* shortcut;
    void (TPrintPreviewForm::*run)();
  };
  static const TActionRow Actions[];

  explicit TPrintPreviewForm(QWidget* parent = nullptr);

  using TOverlayForm::ShowModal;

  // Holds the page and the renderers for the call: shows the window modal (preview) and answers its
  // modal result, or prints the page at once and answers mrOk when it printed, else mrCancel.
  int ShowModal(IPrintPageInfo* page, const TPageRenderers& renderers, bool preview);

  QAction* action(const char* id) const;
  TClearScrollbox* ClearScrollBox() const { return _clearScrollBox; }
  QStatusBar* StatusBar() const { return _statusBar; }
  QToolBar* StandardToolbar() const { return _standardToolbar; }
  // The page's renderers as they stand: only during ShowModal.
  const TPageRenderers& renderers() const { return _renderers; }

  // The print step: one page of the current layers on the current printer; false when nothing
  // printed (the error shown).
  bool printPage();

 private:
  void FilePrint();
  void FileClose();
  void ClearScrollBoxPaint();

  std::string _caption;
  IPtr<IPrintPageInfo> _pageInfo;
  TPageRenderers _renderers;
  TClearScrollbox* _clearScrollBox;
  QStatusBar* _statusBar;
  QToolBar* _standardToolbar;
};

}  // namespace quorix
