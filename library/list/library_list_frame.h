// The item list of the library window: the sub-folders and files of one folder as library items,
// listed and given their pictures by a micro-thread, sorted by column, dragged into the scene,
// renamed, deleted and made, and listed again when the folder or a texture changes. It is driven
// through ILibraryView and reports through ILibraryViewEvents.
#pragma once

#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "core/base/interfaced_objects.h"
#include "core/runtime/micro_threads.h"
#include "library/list/library_list_model.h"
#include "library/model/library_view_intf.h"
#include "scene/materials/renderer_textures.h"

class QStackedWidget;

namespace quorix {

class CDragObject;
class TLibraryListFrame;

enum class TScanStage : std::uint8_t { ssDone, ssFull, ssUpdate };

// The frame as a scan sees it.
struct IScanTarget : virtual IInterface {
  static constexpr TGUID iid = "{BB01C628-EC9A-4D9B-8DBB-FCC25DF48630}"_guid;
  virtual QAbstractItemView* getListView() = 0;
  virtual std::string getDirectory() = 0;
  virtual std::string getMask() = 0;
  virtual void setScheduled(TScanStage stage) = 0;
  virtual void beginScan(TScanStage stage) = 0;
  virtual void endScan() = 0;
  virtual void listingDone() = 0;
  virtual void addFolder(const std::string& name) = 0;
  virtual void addFile(const std::string& name) = 0;
  virtual bool updateItem(TLibraryListEntry* entry, IYield* yield) = 0;
};

// The sort menu's view of the list.
struct ILibrarySortTarget : virtual IInterface {
  static constexpr TGUID iid = "{D7D4D4AB-23C4-489F-B0AA-3877D8855BC4}"_guid;
  virtual std::int32_t getSortColumn() = 0;
  virtual std::int32_t getColumnCount() = 0;
  virtual std::string getColumnCaption(std::int32_t index) = 0;
  // The sort column again turns the direction; another column sorts ascending.
  virtual void setSortColumn(std::int32_t index) = 0;
};

// The list controls, a list (icons, small icons, list, tiles) or a tree (report), with the drag of
// library items: a prepared drag object goes with the next drag, else the listener supplies one.
template <class View>
class TDragEasyView : public View {
 public:
  explicit TDragEasyView(TLibraryListFrame& frame);
  void startDrag(Qt::DropActions supportedActions) override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  TLibraryListFrame& _frame;
};
using TDragEasyListView = TDragEasyView<QListView>;
using TDragEasyTreeView = TDragEasyView<QTreeView>;

class TLibraryListFrame final : public QWidget,
                                public Implements<TSafeUncountedObject, ILibraryView, IScanTarget,
                                                  ILibrarySortTarget, ITextureCacheEvents> {
 public:
  explicit TLibraryListFrame(QWidget* parent = nullptr);
  ~TLibraryListFrame() override;

  // ILibraryView
  TObjectType getObjectType() override { return _objectType; }
  TLibraryViewKind getViewKind() override { return _viewKind; }
  TLibraryIconSize getIconSize() override { return _iconSize; }
  bool getNotify() override { return _notify; }
  std::string getDirectory() override { return _directory; }
  TLibraryItem* getSelectedItem() override;
  bool isEmpty() override { return _model->rowCount() == 0; }
  void setObjectType(TObjectType type) override;
  void setViewKind(TLibraryViewKind kind) override;
  void setIconSize(TLibraryIconSize size) override;
  void setNotify(bool notify) override;
  void setDirectory(const std::string& directory) override;
  void refilter() override;
  void refresh(bool rescan) override;
  void stop(bool clear) override;
  void suspendWatch() override { _notification = nullptr; }
  void resumeWatch() override { rearmWatch(); }
  void renameSelected() override;
  void deleteSelected() override;
  void createFolder(const std::string& name) override;
  void highlight(const std::string& name) override;
  void dragModel(const std::string& fileName, IInterface* handler) override;
  void dragMaterial(const std::string& fileName, IInterface* handler) override;

  // IScanTarget
  QAbstractItemView* getListView() override;
  std::string getMask() override { return _mask; }
  void setScheduled(TScanStage stage) override { _scheduled = stage; }
  void beginScan(TScanStage stage) override;
  void endScan() override;
  void listingDone() override;
  void addFolder(const std::string& name) override;
  void addFile(const std::string& name) override;
  bool updateItem(TLibraryListEntry* entry, IYield* yield) override;

  // ILibrarySortTarget
  std::int32_t getSortColumn() override;
  std::int32_t getColumnCount() override;
  std::string getColumnCaption(std::int32_t index) override;
  void setSortColumn(std::int32_t index) override;

  // ITextureCacheEvents
  void textureChanged(const std::string& name) override;

  TScanStage getScanStage() const { return _scanStage; }
  TScanStage getScheduled() const { return _scheduled; }
  bool getSortReverse() const { return _sortReverse[static_cast<std::size_t>(_objectType)]; }
  TLibraryListModel& getModel() { return *_model; }
  const TLibraryImageList& getImages() const { return _images; }
  // The drag object the next drag of the list takes; none when the listener is to supply one.
  CDragObject* getPreparedDragObject() const { return _objectToDrag.get(); }

  // What the list controls hand on.
  void startItemDrag(QAbstractItemView* view);
  bool acceptsDrag(const QMimeData* data);
  bool keyDown(QKeyEvent* event);
  void editorDone(TLibraryListEntry* entry, const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::size_t typeIndex() const { return static_cast<std::size_t>(_objectType); }
  void resetImages();
  void applyPictureSize();
  void applyCellSizes();
  void startScan(TScanStage stage, const char* name);
  void dropScan();
  void rearmWatch();
  void folderChanged();
  void addEntry(const std::string& name, const TLibraryItemClass& itemClass);
  void fillEntry(TLibraryListEntry& entry);
  void applyHighlight();
  void focusRow(int row);
  void applyVisibility();
  void fitFirstColumn();
  void startDrag(TLibraryItem* item, std::unique_ptr<CDragObject> dragObject);
  void drag(const std::string& fileName, IInterface* handler, bool material);
  QPixmap dragPicture(TLibraryItem* item);
  TLibraryListEntry* selectedEntry() const;
  bool tileStyle() const;

  TObjectType _objectType = TObjectType::otFurniture;
  TLibraryViewKind _viewKind = TLibraryViewKind::vkIcon;
  TLibraryIconSize _iconSize = TLibraryIconSize::is_48;
  bool _notify = false;
  std::string _directory;
  std::array<bool, 2> _sortReverse{};
  std::array<std::int32_t, 2> _sortColumn{};
  std::array<TLibraryColumns, 2> _columns;
  std::array<TLibraryDetails, 2> _details;
  std::string _mask;
  IPtr<IInterface> _notification;
  IPtr<IMicroThread> _microThread;
  TScanStage _scanStage = TScanStage::ssDone;
  TScanStage _scheduled = TScanStage::ssDone;
  TLibraryImageList _images{1, 1};
  std::string _highlight_name;
  std::unique_ptr<CDragObject> _objectToDrag;
  QStackedWidget* ListViewPanel = nullptr;
  std::unique_ptr<TLibraryListModel> _model;
  TDragEasyListView* _listView = nullptr;
  TDragEasyTreeView* _reportView = nullptr;
};

}  // namespace quorix
