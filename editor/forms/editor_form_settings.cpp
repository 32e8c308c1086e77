/*
 * Ties the fields of one global record to keys in three configuration sections, so that dialogs
 * can read settings directly from memory.
 */
#include "editor/forms/editor_form_settings.h"

namespace quorix {

TEditorFormSettings EditorFormSettings;

void RegisterEditorFormSettings(IConfiguration* configuration) {
  Bind(configuration, EditorFormSettings.comboCapacity, "info", "comboCapacity");
  Bind(configuration, EditorFormSettings.idMask, "info", "IDMask");
  Bind(configuration, EditorFormSettings.developersMode, "general", "developersmode");
  Bind(configuration, EditorFormSettings.lockPosition, "features", "lockposition");
}

}  // namespace quorix
