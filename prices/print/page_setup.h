// The page-setup dialog over a page-setup record: the orientation and the four margins in
// hundredths of a millimetre.
#pragma once

#include <functional>

#include "render/data/print_preview_intf.h"

class QPageSetupDialog;
class QPrinter;

namespace quorix {

// Runs the dialog and answers its result (QDialog::Accepted or Rejected); tests replace it.
using TPageSetupDialogRunner = std::function<int(QPageSetupDialog& dialog)>;
extern TPageSetupDialogRunner PageSetupDialogRunner;

// Sets the printer's orientation from the record and runs the dialog with the record's margins.
// OK brings the margins and the orientation back into the record and answers true; Cancel leaves
// the record as it was.
bool ExecutePageSetup(TPageSetupRec& record, QPrinter& printer);

}  // namespace quorix
