// What the library window, its item list and the library dialog share: icon sizes, view kinds, the
// two object types with their extensions and item classes, the list's interface and the events
// the list sends, with the rules by which they reach their listeners.
#pragma once

#include <Qt>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/interfaces.h"
#include "core/geometry/papi_drag.h"
#include "core/runtime/plugin_host_intf.h"

class QObject;
class QWidget;

namespace quorix {

class CDragObject;
class TLibraryItem;
struct TLibraryItemClass;

enum class TLibraryIconSize : std::uint8_t { is_32, is_48, is_64, is_80, is_128 };
inline constexpr std::array<std::int32_t, 5> LibraryIconPixels = {32, 48, 64, 80, 128};

inline std::int32_t LibraryIconPixelSize(TLibraryIconSize size) {
  return LibraryIconPixels[static_cast<std::size_t>(size)];
}

// The first size not below pixels, from is_32 up; anything above 128 gives is_128.
TLibraryIconSize LibraryIconSizeIndex(std::int32_t pixels);

enum class TLibraryViewKind : std::uint8_t { vkIcon, vkSmallIcon, vkList, vkReport, vkTiles };

enum class TObjectType : std::uint8_t { otMaterial, otFurniture };

// The accepted extensions of the object type, upper case, separated by ";".
std::string_view ObjectTypeExtensions(TObjectType type);
// The library item class that the list makes for a file of the object type.
const TLibraryItemClass& ObjectTypeItemClass(TObjectType type);
// Whether the file name ends with one of the type's extensions, in any letter case.
bool HasObjectTypeExtension(TObjectType type, std::string_view fileName);

// Only the materials tab lists materials.
inline TObjectType TabObjectType(TLibraryTabKind kind) {
  return kind == TLibraryTabKind::ltMaterials ? TObjectType::otMaterial : TObjectType::otFurniture;
}

struct ILibraryView : virtual IInterface {
  static constexpr TGUID iid = "{5CF6B0DA-34F6-45EC-A139-B71DD2C59F5E}"_guid;
  virtual TObjectType getObjectType() = 0;
  virtual TLibraryViewKind getViewKind() = 0;
  virtual TLibraryIconSize getIconSize() = 0;
  virtual bool getNotify() = 0;
  // Absolute, with a trailing "/".
  virtual std::string getDirectory() = 0;
  // The item of the focused entry when that entry is selected, else nullptr; not counted.
  virtual TLibraryItem* getSelectedItem() = 0;
  virtual bool isEmpty() = 0;
  virtual void setObjectType(TObjectType type) = 0;
  virtual void setViewKind(TLibraryViewKind kind) = 0;
  virtual void setIconSize(TLibraryIconSize size) = 0;
  virtual void setNotify(bool notify) = 0;
  virtual void setDirectory(const std::string& directory) = 0;
  virtual void refilter() = 0;
  // true: stop, re-arm watching and start a full scan; false: nothing.
  virtual void refresh(bool rescan) = 0;
  // true: stop the scan, drop watching and clear the entries; false: nothing.
  virtual void stop(bool clear) = 0;
  virtual void suspendWatch() = 0;
  virtual void resumeWatch() = 0;
  virtual void renameSelected() = 0;
  virtual void deleteSelected() = 0;
  virtual void createFolder(const std::string& name) = 0;
  virtual void highlight(const std::string& name) = 0;
  virtual void dragModel(const std::string& fileName, IInterface* handler) = 0;
  virtual void dragMaterial(const std::string& fileName, IInterface* handler) = 0;
};

// The events of a list; the sender comes first.
struct ILibraryViewEvents : virtual IInterface {
  static constexpr TGUID iid = "{FAE4D39A-A412-4040-AF88-0CE74C953E63}"_guid;
  virtual void refresh(ILibraryView* sender) = 0;
  virtual void listLoaded(ILibraryView* sender) = 0;
  virtual void itemSelected(ILibraryView* sender, TLibraryItem* item) = 0;
  virtual void itemOpened(ILibraryView* sender, TLibraryItem* item) = 0;
  virtual void itemRenamed(ILibraryView* sender, TLibraryItem* item, bool& accept, std::string& text) = 0;
  // The listener may supply the drag object; false ends the drag.
  virtual bool dragStarting(ILibraryView* sender, QWidget* listControl,
                            std::unique_ptr<CDragObject>& dragObject) = 0;
  virtual bool acceptsDrag(ILibraryView* sender, IDragObject* source) = 0;
  virtual bool filterItem(ILibraryView* sender, TLibraryItem* item) = 0;
  virtual void keyPressed(ILibraryView* sender, std::uint16_t& key, Qt::KeyboardModifiers shift) = 0;
};

// Delivery: the targets connected to the sender come first, then those listening to the event
// interface; "all" tells each of them, "first" asks only the first and answers its result, or the
// default without a listener.
void NotifyLibraryRefresh(ILibraryView* sender);
void NotifyLibraryListLoaded(ILibraryView* sender);
void NotifyLibraryItemSelected(ILibraryView* sender, TLibraryItem* item);
void NotifyLibraryItemOpened(ILibraryView* sender, TLibraryItem* item);
void NotifyLibraryItemRenamed(ILibraryView* sender, TLibraryItem* item, bool& accept, std::string& text);
bool AskLibraryDragStarting(ILibraryView* sender, QWidget* listControl,
                            std::unique_ptr<CDragObject>& dragObject);
bool AskLibraryAcceptsDrag(ILibraryView* sender, IDragObject* source);
bool AskLibraryFilterItem(ILibraryView* sender, TLibraryItem* item);
void NotifyLibraryKeyPressed(ILibraryView* sender, std::uint16_t& key, Qt::KeyboardModifiers shift);

}  // namespace quorix
