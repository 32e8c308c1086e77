// The folder tree below a library root: sub-folders listed when a node first opens, the path
// chosen by names in any letter case, folders renamed on disk by editing their labels, and the
// whole tree rebuilt when a folder below the root changes.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>

#include "core/base/interfaces.h"

namespace quorix {

class TDirectoryTreeView : public QTreeWidget {
 public:
  explicit TDirectoryTreeView(QWidget* parent = nullptr);
  ~TDirectoryTreeView() override;

  // A full path ending with "/"; an empty name is the current folder.
  static std::string NormalizeRoot(const std::string& name);

  const std::string& getRoot() const { return _root; }
  void setRoot(const std::string& root);
  // Relative to the root, each name followed by "/"; empty for the root itself.
  const std::string& getDirectory() const { return _directory; }
  void setDirectory(const std::string& directory);
  const QString& getCaption() const { return _caption; }
  void setCaption(const QString& caption);
  bool getQuickLoad() const { return _quickLoad; }
  void setQuickLoad(bool value) { _quickLoad = value; }
  bool getNotify() const { return _notify; }
  void setNotify(bool value);
  // Rebuilds the tree and selects the directory again.
  void refresh();
  // The path of the node below the root, each name followed by "/".
  static std::string nodePath(const QTreeWidgetItem* node);
  // The nodes whose ancestors are all expanded.
  int visibleCount() const;
  // A label edit names a folder only when the name is a valid file name other than "." and "..".
  static bool IsValidFolderLabel(const QString& text);

  // After every change of the selection, by the user or by code.
  std::function<void()> onChange;

 private:
  enum TNodeState { nsUnlisted = 0, nsListed = 1, nsChildrenListed = 2 };

  void rebuild();
  void startWatch();
  void listNode(QTreeWidgetItem* node);
  void nodeExpanding(QTreeWidgetItem* node);
  void selectPath(const std::string& directory);
  void selectionChanged();
  void itemEdited(QTreeWidgetItem* node, int column);

  std::string _root;
  std::string _directory;
  QString _caption;
  bool _quickLoad = true;
  bool _notify = false;
  bool _loading = false;
  bool _editing = false;
  IPtr<IInterface> _watch;
};

}  // namespace quorix
