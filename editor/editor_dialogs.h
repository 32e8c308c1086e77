// The editor's dialog slots filled with the property dialogs: the element, room and project
// information dialogs. Start-up installs them; shutdown empties the slots again.
#pragma once

namespace quorix {

void RegisterEditorDialogs();
void UnregisterEditorDialogs();

}  // namespace quorix
