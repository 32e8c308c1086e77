/*
 * Fills, releases and empties the array of a frame's display lists; released slots are null, and
 * clearing skips null slots.
 */
#include "render/data/renderer_display_lists.h"

namespace quorix {

void create_display_lists(TDisplayLists& lists) {
  for (IPtr<IDisplayList>& list : lists) list = new_display_list();
}

void release_display_lists(TDisplayLists& lists) {
  for (IPtr<IDisplayList>& list : lists) list = nullptr;
}

void clear_display_lists(TDisplayLists& lists) {
  for (const IPtr<IDisplayList>& list : lists) {
    if (list) list->clear();
  }
}

}  // namespace quorix
