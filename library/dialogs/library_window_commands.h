// The library window's commands that run the library dialogs: the library update of a furniture
// folder and the cloning of a material. The window's menu keeps them hidden; they stay callable
// through its actions, which these connect.
#pragma once

#include "library/window/thread_form.h"

namespace quorix {

// The library update of the list's folder, or of the selected folder in it.
void UpdateItemClick(TThreadForm& form);
// The selected material copied, with its texture settings, under the name the clone dialog gives.
void CloneItemClick(TThreadForm& form);
// The window's "UpdateItem" and "CloneItem" actions run the two.
void ConnectLibraryWindowCommands(TThreadForm& form);

}  // namespace quorix
