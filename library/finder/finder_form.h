// The finder: a docked window in which the user types the beginning of a file name and sees,
// grouped by library tab, every library file whose name starts with it, found by walking the shown
// tabs' folders in the background. A found element is inserted at the view's origin, a found
// project or template loaded, and elements and materials are dragged into the scene.
#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/interfaced_objects.h"
#include "core/runtime/micro_threads.h"
#include "core/runtime/plugin_host_intf.h"
#include "ui/docking/papi_forms_docker.h"

class QLineEdit;

namespace quorix {

class CDragObject;
class TFinderForm;

// A library file split into its folder (with a trailing "/", empty for none), its name without
// folder and extension, and its extension with the dot.
struct TFileInfo {
  std::string fiPath;
  std::string fiName;
  std::string fiExt;

  friend bool operator==(const TFileInfo&, const TFileInfo&) = default;
};
TFileInfo SplitFileInfo(const std::string& relativeName);

// Whether the name (without folder and extension) begins with the pattern, in any letter case.
bool FinderMatches(std::string_view name, const std::string& foldedPattern);
// Whether the file name has an extension the tab lists.
bool FinderTabAccepts(TLibraryTabKind kind, std::string_view fileName);

// The header of a group: the tab's caption, with the hits once there are any.
std::string FinderGroupHeader(TLibraryTabKind kind, std::int32_t hits);

// Yield frame of a search: the list's updates are off between every tenth processor switch.
class CYieldFrame final : public Implements<TSafeInterfacedObject, IYieldFrame> {
 public:
  explicit CYieldFrame(QTreeWidget* listView);
  ~CYieldFrame() override;
  void beforeSwitch() override;
  void afterSwitch() override;

 private:
  QTreeWidget* fListView;
  std::int32_t fCounter = 0;
  bool fClosed = false;
};

// The list: Enter opens the focused entry, a drag carries its file.
class TFinderListView final : public QTreeWidget {
 public:
  explicit TFinderListView(TFinderForm& form, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;

 private:
  TFinderForm& _form;
};

class TFinderForm final : public TDockableForm, public Implements<TSafeUncountedObject, IExecutable> {
 public:
  static constexpr const char* Caption = "Найти";
  static constexpr std::uint32_t SearchBudget = 50;  // milliseconds

  // Docks itself into a docker of the application and starts a search.
  explicit TFinderForm(IApplication* application);
  ~TFinderForm() override;

  // A new search with the pattern's current text; the previous one stops.
  void updateRoots();
  void EditChange();
  void ListViewDblClick();
  // The focused entry: an element is inserted at the view's origin, a project or template loaded.
  void openFocused();
  // The drag object of the focused entry; none for templates, projects and groups.
  std::unique_ptr<CDragObject> ListViewStartDrag();

  // IExecutable: the search.
  void execute(IYield* yield) override;

  QLineEdit* Edit() const { return _edit; }
  QTreeWidget* ListView() const { return _listView; }
  // The group of the kind; none before the first search ran.
  QTreeWidgetItem* group(TLibraryTabKind kind) const;
  // The entry's absolute file name; empty for a group.
  std::string entryPath(const QTreeWidgetItem* item) const;
  const std::string& pattern() const { return fPattern; }
  // While a search runs its body.
  bool searching() const { return _running; }

 private:
  void startSearch(const QString& text);
  void ensureGroups();
  void clearEntries();
  void searchTab(TLibraryTabKind kind, QTreeWidgetItem* group, const std::string& foldedPattern,
                 IYield* yield);
  void addEntry(QTreeWidgetItem* group, const TFileInfo& info);
  void open(const std::string& fileName, TLibraryTabKind kind);

  std::string fPattern;
  IPtr<IMicroThread> fMicroThread;
  bool _running = false;
  QLineEdit* _edit = nullptr;
  TFinderListView* _listView = nullptr;
};

}  // namespace quorix
