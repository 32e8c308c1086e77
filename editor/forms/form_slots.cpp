/*
 * Keeps one program-wide set of dialog slots, built on first call.
 */
#include "editor/forms/form_slots.h"

namespace quorix {

TEditorFormSlots& EditorFormSlots() {
  static TEditorFormSlots slots;
  return slots;
}

}  // namespace quorix
