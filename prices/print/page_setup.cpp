/*
 * Carries orientation and margins from a setup record into a printer, runs the page-setup dialog
 * on that printer, and copies the accepted values back. The printer is the medium of exchange: it
 * is changed before the dialog opens and keeps those settings on Cancel, while the record is
 * written after acceptance alone.
 */
#include "prices/print/page_setup.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <cmath>

namespace quorix {

TPageSetupDialogRunner PageSetupDialogRunner = [](QPageSetupDialog& dialog) { return dialog.exec(); };

namespace {
// Hundredths of a millimetre per millimetre.
constexpr double kPerMillimetre = 100.0;
}  // namespace

bool ExecutePageSetup(TPageSetupRec& record, QPrinter& printer) {
  printer.setPageOrientation(record.psrLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  const TRect& m = record.psrMargins;
  printer.setPageMargins(QMarginsF(m.Left / kPerMillimetre, m.Top / kPerMillimetre, m.Right / kPerMillimetre,
                                   m.Bottom / kPerMillimetre),
                         QPageLayout::Millimeter);
  QPageSetupDialog dialog(&printer);
  if (PageSetupDialogRunner(dialog) != QDialog::Accepted) return false;
  const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
  // Rounds to the nearest unit, because the way through doubles can leave 12.7 mm a hair short,
  // and truncation would then store 1269 and not 1270.
  const auto hundredths = [](double mm) {
    return static_cast<std::int32_t>(std::lround(mm * kPerMillimetre));
  };
  record.psrMargins = {hundredths(margins.left()), hundredths(margins.top()), hundredths(margins.right()),
                       hundredths(margins.bottom())};
  record.psrLandscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  return true;
}

}  // namespace quorix
