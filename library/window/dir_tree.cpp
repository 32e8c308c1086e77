/*
 * Shows the folders below a root as a tree, reading them from disk step by step as nodes open, and
 * renames a folder when its label is edited. The selection is kept as a path relative to the root,
 * ending in a slash, or empty for the root. rebuild throws all nodes away, lists the root again
 * and lets selectPath walk back to the old selection; a new root, a refresh and a folder change
 * reported by the watch all go through it. Signals are blocked and two flags set while the code
 * itself changes nodes, so its own changes are not taken for the user's.
 */
#include "library/window/dir_tree.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QSignalBlocker>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/base/sys_utils.h"
#include "library/model/shell_notify.h"
#include "platform/desktop.h"

namespace quorix {

namespace {

namespace fs = std::filesystem;

// How far a node has been read: nsUnlisted, then nsListed once its sub-folders are nodes, then
// nsChildrenListed once theirs are too.
constexpr int kStateRole = Qt::UserRole;
// The folder's full path as it is on disk, so that an edited label still knows the old name.
constexpr int kPathRole = Qt::UserRole + 1;

QFileIconProvider& IconProvider() {
  // Created at first use, not at program start, when no application object exists yet.
  static QFileIconProvider provider;
  return provider;
}

QIcon FolderIcon(const std::string& path) {
  return IconProvider().icon(QFileInfo(QString::fromStdString(path)));
}

// The sub-folder names of the folder that do not begin with ".", in byte order.
std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // Errors end the loop instead of throwing: an unreadable folder gives an empty list, a failure
  // midway the names read so far.
  for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    // Follows symbolic links, so a link to a folder is listed as one. An entry that cannot be
    // examined is skipped.
    if (!it->is_directory(kind)) continue;
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TDirectoryTreeView::TDirectoryTreeView(QWidget* parent) : QTreeWidget(parent), _root(NormalizeRoot({})) {
  setHeaderHidden(true);
  setColumnCount(1);
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { nodeExpanding(node); });
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
  connect(this, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* node, int column) { itemEdited(node, column); });
  rebuild();
}

TDirectoryTreeView::~TDirectoryTreeView() = default;

// Makes the root absolute, with one "/" at its end, so that node paths can be appended directly:
// "/data/../music" becomes "/music/", and "/" stays as it is. An empty name means the current
// folder.
std::string TDirectoryTreeView::NormalizeRoot(const std::string& name) {
  std::error_code error;
  fs::path path = name.empty() ? fs::current_path(error) : fs::absolute(fs::path(name), error);
  std::string text = path.lexically_normal().string();
  if (text.empty()) text = fs::current_path(error).string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

void TDirectoryTreeView::setRoot(const std::string& root) {
  const std::string normal = NormalizeRoot(root);
  // Compared in normalized form, so another spelling of the same root causes no rebuild.
  if (normal == _root || _loading) return;
  _root = normal;
  rebuild();
}

void TDirectoryTreeView::setDirectory(const std::string& directory) {
  if (directory == _directory || _loading) return;
  selectPath(directory);
}

void TDirectoryTreeView::setCaption(const QString& caption) {
  _caption = caption;
  if (QTreeWidgetItem* rootNode = topLevelItem(0)) {
    const QSignalBlocker blocker(this);
    rootNode->setText(0, caption);
  }
}

void TDirectoryTreeView::setNotify(bool value) {
  if (value == _notify) return;
  _notify = value;
  _watch = nullptr;
  if (_notify) startWatch();
}

void TDirectoryTreeView::refresh() {
  rebuild();
}

// The callback captures this, which holds because the watch is a member: releasing it ends the
// calls.
void TDirectoryTreeView::startWatch() {
  // Folder names and attributes only: files coming and going change no node.
  _watch = WatchFolder(_root, true, FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES, [this] {
    // The rebuild keeps this watch and starts no second one.
    const bool notify = _notify;
    // Otherwise rebuild would release the watch from within its own callback.
    _notify = false;
    rebuild();
    _notify = notify;
  });
}

void TDirectoryTreeView::rebuild() {
  // While this is set, setRoot, setDirectory and selectionChanged do nothing.
  _loading = true;
  setUpdatesEnabled(false);
  {
    const QSignalBlocker blocker(this);
    // The watch is renewed because the root may have changed, and before the listing, so that a
    // change made during the listing is still reported.
    if (_notify) {
      _watch = nullptr;
      startWatch();
    }
    clear();
    auto* rootNode = new QTreeWidgetItem(this, QStringList{_caption});
    rootNode->setIcon(0, FolderIcon(_root));
    rootNode->setData(0, kStateRole, nsUnlisted);
    listNode(rootNode);
  }
  setUpdatesEnabled(true);
  _loading = false;
  // Copied before the clearing. If "Music/Jazz/" was selected and Jazz is gone, the selection ends
  // at "Music/".
  const std::string directory = _directory;
  _directory.clear();
  selectPath(directory);
}

std::string TDirectoryTreeView::nodePath(const QTreeWidgetItem* node) {
  std::string path;
  // Builds the path from the node upwards: "Live/", then "Jazz/Live/". The top node has no parent
  // and adds nothing, so the root's caption never gets into a path.
  for (; node && node->parent(); node = node->parent()) path = node->text(0).toStdString() + "/" + path;
  return path;
}

void TDirectoryTreeView::listNode(QTreeWidgetItem* node) {
  // A node is read once; later calls return here until it is set back to nsUnlisted.
  if (node->data(0, kStateRole).toInt() != nsUnlisted) return;
  // Setting the node's data below emits itemChanged, which itemEdited would take for an edited
  // label.
  const QSignalBlocker blocker(this);
  const std::string folder = _root + nodePath(node);
  for (const std::string& name : SubFolders(folder)) {
    auto* child = new QTreeWidgetItem(QStringList{QString::fromStdString(name)});
    child->setIcon(0, FolderIcon(folder + name));
    child->setData(0, kStateRole, nsUnlisted);
    child->setData(0, kPathRole, QString::fromStdString(folder + name));
    child->setFlags(child->flags() | Qt::ItemIsEditable);
    // With quick load the child has not been looked into, so it gets an expand button on trust;
    // listing it later settles whether the button stays.
    if (_quickLoad) child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    node->addChild(child);
  }
  node->setData(0, kStateRole, nsListed);
  if (_quickLoad) {
    node->setChildIndicatorPolicy(node->childCount() > 0 ? QTreeWidgetItem::ShowIndicator
                                                         : QTreeWidgetItem::DontShowIndicator);
  }
}

void TDirectoryTreeView::nodeExpanding(QTreeWidgetItem* node) {
  if (_quickLoad) {
    listNode(node);
    return;
  }
  // Without quick load every shown node knows whether it has sub-folders before it is opened.
  listNode(node);
  if (node->data(0, kStateRole).toInt() != nsListed) return;
  // Reads one level ahead, so that the children get expand buttons exactly when they have
  // sub-folders to show.
  for (int i = 0; i < node->childCount(); ++i) listNode(node->child(i));
  node->setData(0, kStateRole, nsChildrenListed);
}

void TDirectoryTreeView::selectPath(const std::string& directory) {
  QTreeWidgetItem* node = topLevelItem(0);
  if (!node) return;
  // The root is on every way: its folders always show.
  node->setExpanded(true);
  // Called directly as well, because a node that is already expanded emits no signal. Repeating it
  // costs nothing, as the node's state stops a second listing.
  nodeExpanding(node);
  std::size_t start = 0;
  while (start < directory.size()) {
    // For "Music/Jazz/" the first part ends at 5 and the next starts at 6 and ends at 10; start is
    // then 11, the length, and the walk ends. Doubled slashes give empty parts, which are skipped.
    std::size_t end = directory.find_first_of("/\\", start);
    if (end == std::string::npos) end = directory.size();
    const std::string part = directory.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    // Opens the parent just when there is a part to look for in it, so the node finally selected
    // is not itself expanded.
    node->setExpanded(true);
    nodeExpanding(node);
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < node->childCount() && !found; ++i) {
      if (AnsiSameText(node->child(i)->text(0).toStdString(), part)) found = node->child(i);
    }
    // A missing folder ends the walk at the deepest one found.
    if (!found) break;
    node = found;
  }
  // Built from the labels, so it has their spelling and not the argument's.
  _directory = nodePath(node);
  {
    // Keeps selectionChanged quiet, so that onChange runs once, below, and also when the node was
    // already current.
    const QSignalBlocker blocker(this);
    setCurrentItem(node);
  }
  scrollToItem(node);
  if (onChange) onChange();
}

void TDirectoryTreeView::selectionChanged() {
  if (_loading) return;
  const QList<QTreeWidgetItem*> selected = selectedItems();
  _directory = selected.isEmpty() ? std::string() : nodePath(selected.front());
  if (onChange) onChange();
}

bool TDirectoryTreeView::IsValidFolderLabel(const QString& text) {
  const std::string name = text.toStdString();
  return !name.empty() && name != "." && name != ".." && platform::IsValidFileName(name);
}

void TDirectoryTreeView::itemEdited(QTreeWidgetItem* node, int column) {
  // itemChanged also comes from the changes made here, which _editing marks. The top node shows a
  // caption, not a folder name, and is never renamed.
  if (_editing || column != 0 || !node->parent()) return;
  // The old name is the last part of the node's stored path; the label holds the new one.
  const std::string parentPath = _root + nodePath(node->parent());
  const std::string oldPath = node->data(0, kPathRole).toString().toStdString();
  const QString text = node->text(0);
  auto restore = [&] {
    _editing = true;
    node->setText(0, QString::fromStdString(fs::path(oldPath).filename().string()));
    _editing = false;
  };
  if (oldPath.empty()) return;
  if (!IsValidFolderLabel(text)) {
    restore();
    return;
  }
  const std::string newPath = parentPath + text.toStdString();
  std::error_code error;
  // itemChanged is also sent for changes other than the label; the paths then agree and nothing is
  // renamed.
  if (newPath == oldPath) return;
  // A rename can replace an existing empty folder, so a name already taken is refused. So is one
  // that cannot be checked.
  if (fs::exists(fs::path(newPath), error) || error) {
    restore();
    return;
  }
  // The disk comes first: the stored path changes only after the rename has worked, and a failure
  // puts the old label back.
  fs::rename(fs::path(oldPath), fs::path(newPath), error);
  if (error) {
    restore();
    return;
  }
  _editing = true;
  node->setData(0, kPathRole, QString::fromStdString(newPath));
  _editing = false;
  // The sub-folders' paths went with the folder: list them again under the new name.
  {
    const QSignalBlocker blocker(this);
    qDeleteAll(node->takeChildren());
    node->setData(0, kStateRole, nsUnlisted);
    listNode(node);
  }
  // The selected path contains the old name, so it is built again from the labels.
  if (node->isSelected()) {
    _directory = nodePath(node);
    if (onChange) onChange();
  }
}

// Counts the nodes whose ancestors are all expanded, scrolled into view or not; the popup takes
// its height from it. An open root with three children, one of them open with two of its own,
// gives 6. The order of the visits does not matter, so a plain stack does.
int TDirectoryTreeView::visibleCount() const {
  int count = 0;
  std::vector<const QTreeWidgetItem*> pending;
  for (int i = 0; i < topLevelItemCount(); ++i) pending.push_back(topLevelItem(i));
  while (!pending.empty()) {
    const QTreeWidgetItem* node = pending.back();
    pending.pop_back();
    ++count;
    if (!node->isExpanded()) continue;
    for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
  }
  return count;
}

}  // namespace quorix
