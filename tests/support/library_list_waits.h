// Waiting in the library window's tests for its list: the scans done, an entry listed and selected.
#pragma once

#include <QAbstractItemView>
#include <QTest>
#include <string>

#include "library/list/library_list_frame.h"
#include "library/model/libitems.h"
#include "library/window/thread_form.h"

namespace quorix::testing {

// Runs the event loop until the list's scans are done and none is scheduled.
[[nodiscard]] inline bool WaitListed(TLibraryListFrame& list, int patience) {
  return QTest::qWaitFor(
      [&] { return list.getScanStage() == TScanStage::ssDone && list.getScheduled() == TScanStage::ssDone; },
      patience);
}

// Waits until the window's list shows the entry of the short name, selects it and waits until the
// library view reports it selected.
[[nodiscard]] inline bool SelectListed(TThreadForm& form, const std::string& name, int patience) {
  TLibraryListFrame* list = form.listFrame();
  TLibraryListEntry* entry = nullptr;
  const auto find = [&] {
    TLibraryListModel& model = list->getModel();
    for (int row = 0; row < model.rowCount(); ++row) {
      TLibraryListEntry* candidate = model.entry(row);
      if (candidate && candidate->item && candidate->item->getShortName() == name) {
        entry = candidate;
        return true;
      }
    }
    return false;
  };
  if (!QTest::qWaitFor(find, patience)) return false;
  list->getListView()->setCurrentIndex(list->getModel().index(list->getModel().rowOf(entry), 0));
  return QTest::qWaitFor([&] { return form.libraryView()->getSelectedItem() == entry->item; }, patience);
}

}  // namespace quorix::testing
