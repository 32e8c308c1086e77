// The items behind the entries of the library window: one per folder, element or project file and
// material picture. An item names, sorts and describes its file, puts its picture into an image
// list, and renames and deletes the file with its companions. Loading sizes and pictures is
// expensive and lazy; items are shared and recycled through one process-wide cache by file name.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/update.h"
#include "core/runtime/micro_threads.h"
#include "library/model/library_image_list.h"
#include "scene/entities/property_list.h"

namespace quorix {

struct IBatchProcessor;
class TLibraryItem;

// The settings the library reads (section general); start-up binds them. The cache size is read
// once, when the cache is made.
extern std::int32_t LibraryCacheSize;  // library.cache.size
extern bool LibraryLines;              // library.lines
extern bool LibraryTransparency;       // library.transparency
extern bool LibraryAntialias;          // library.antialias
extern bool LibraryBackground;         // library.background

// The batch chains start-up builds: after an element file is inserted, and after a project is
// loaded. Nil slots, or slots answering nil, load without a chain.
struct TLibraryBatchChains {
  IBatchProcessor* (*importChain)() = nullptr;
  IBatchProcessor* (*loadChain)() = nullptr;
};
extern TLibraryBatchChains LibraryBatchChains;

// Asks the user a yes/no/cancel question and answers whether it was yes; filled by the library's
// windows. Without it nothing is deleted.
using TLibraryConfirm = std::function<bool(const std::string& question)>;
extern TLibraryConfirm LibraryConfirm;

enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

struct TLibraryColumn {
  std::string lcCaption;
  std::int32_t lcWidth = 0;  // pixels; the name column has -2
  TAlignment lcAlignment = TAlignment::taLeftJustify;
};
using TLibraryColumns = std::vector<TLibraryColumn>;
using TLibraryColumnCaptions = std::vector<std::string>;
using TLibraryDetails = std::vector<std::int32_t>;

// A class of library items: how the cache makes one for a file, whether an item is of the class,
// and the columns and tile details of its kind.
struct TLibraryItemClass {
  TLibraryItem* (*create)(const std::string& fileName);
  bool (*isInstance)(const TLibraryItem* item);
  TLibraryColumns (*columns)();
  TLibraryDetails (*details)();
};

template <class T>
inline const TLibraryItemClass LibraryItemClass{
    [](const std::string& fileName) -> TLibraryItem* { return new T(fileName); },
    [](const TLibraryItem* item) { return dynamic_cast<const T*>(item) != nullptr; },
    [] { return T::classColumns(); }, [] { return T::classDetails(); }};

class TLibraryItem {
 public:
  explicit TLibraryItem(std::string fileName) : _fileName(std::move(fileName)) {}
  virtual ~TLibraryItem() = default;
  TLibraryItem(const TLibraryItem&) = delete;
  TLibraryItem& operator=(const TLibraryItem&) = delete;

  virtual std::string getPureName() const;
  virtual bool setPureName(const std::string& text);
  virtual bool isFolder() const { return false; }
  virtual std::int32_t compareColumn(const TLibraryItem& other, std::int32_t column) const;
  virtual bool isValid() const { return false; }
  virtual void refresh(IYield* yield);
  virtual bool rename(const std::string& newFileName);
  virtual bool deleteFile();
  virtual std::string getDisplayText(const std::string& fileName) const { return fileName; }
  virtual void unload() {}
  virtual std::int32_t getImages(std::int32_t index, TLibraryImageList& images);
  virtual TLibraryColumnCaptions getColumnCaptions() const;
  virtual TLibraryColumns getColumns() const { return classColumns(); }
  virtual TLibraryDetails getDetails() const { return classDetails(); }

  static TLibraryColumns classColumns();
  static TLibraryDetails classDetails() { return {0}; }

  // Drops one reference of the cache; the last one hands the item back to the cache, which keeps
  // it or frees it. Nil does nothing.
  static void release(TLibraryItem* item);
  // deleteFile, remembered; false for nil.
  static bool deleteItem(TLibraryItem* item);
  // Folders first in both directions, then compareColumn, negated for reverse.
  std::int32_t compare(const TLibraryItem& other, std::int32_t column, bool reverse) const;
  // refresh, unless the item is loading already (then false at once).
  bool load(IYield* yield);

  const std::string& getFileName() const { return _fileName; }
  // Renames the file; only when that succeeds the item takes the name. Answers whether it did.
  bool setFileName(const std::string& newFileName);
  std::string getShortName() const;
  bool setShortName(const std::string& text);
  std::string getDisplayName() const;
  // Sets only the shown caption.
  void setDisplayName(const std::string& caption) { _caption = caption; }
  std::int32_t getRefCount() const { return _refCount; }
  bool getDeleted() const { return _deleted; }

 protected:
  // The folder of the file name, with its trailing "/".
  std::string folder() const;

 private:
  friend class CLibraryCache;
  std::int32_t _refCount = 0;
  std::string _fileName;
  std::string _caption;
  bool _deleted = false;
  TBinaryLock _lock;
};

class TShellItem : public TLibraryItem {
 public:
  using TLibraryItem::TLibraryItem;
  bool rename(const std::string& newFileName) override;
  bool deleteFile() override;
  std::int32_t getImages(std::int32_t index, TLibraryImageList& images) override;
};

class TDirectoryItem : public TShellItem {
 public:
  using TShellItem::TShellItem;
  bool isFolder() const override { return true; }
  std::int32_t getImages(std::int32_t index, TLibraryImageList& images) override;
};

class TOwnerDrawItem : public TShellItem {
 public:
  using TShellItem::TShellItem;
  std::string getPureName() const override;
  bool setPureName(const std::string& text) override;
  bool isValid() const override { return !getDeleted(); }
  void refresh(IYield* yield) override;
  bool rename(const std::string& newFileName) override;
  std::string getDisplayText(const std::string& fileName) const override;
  void unload() override;
  std::int32_t getImages(std::int32_t index, TLibraryImageList& images) override;
  // The picture drawn into a cell of the size; null without a picture.
  virtual QImage createImage(std::int32_t width, std::int32_t height) const;
  // Black where the picture shows, white elsewhere; null for a picture without one.
  virtual QImage createMask(std::int32_t width, std::int32_t height) const;

  bool getLoaded() const { return _loaded; }
  const QImage& getImage() const { return _image; }

 protected:
  QImage _image;
  bool _loaded = false;
  std::optional<std::int64_t> _stamp;  // the file's modification time when last read, in ns
};

class TMaterialItem : public TOwnerDrawItem {
 public:
  using TOwnerDrawItem::TOwnerDrawItem;
  std::int32_t compareColumn(const TLibraryItem& other, std::int32_t column) const override;
  void refresh(IYield* yield) override;
  bool rename(const std::string& newFileName) override;
  bool deleteFile() override;
  TLibraryColumnCaptions getColumnCaptions() const override;
  TLibraryColumns getColumns() const override { return classColumns(); }
  TLibraryDetails getDetails() const override { return classDetails(); }
  QImage createImage(std::int32_t width, std::int32_t height) const override;
  QImage createMask(std::int32_t width, std::int32_t height) const override;

  static TLibraryColumns classColumns();
  static TLibraryDetails classDetails() { return {0, 5, 6}; }

  double getXSize() const { return _xSize; }
  double getYSize() const { return _ySize; }
  std::int32_t getTransparent() const { return _transparent; }
  std::int32_t getPriceID() const { return _priceID; }
  std::string getPrice() const;

 private:
  // Where the picture goes in a cell, keeping its proportions.
  void pictureRect(std::int32_t width, std::int32_t height, int& left, int& top, int& right,
                   int& bottom) const;

  double _xSize = 0;
  double _ySize = 0;
  std::int32_t _width = 0;
  std::int32_t _height = 0;
  std::int32_t _priceID = -1;
  std::int32_t _transparent = 0;
};

class TFurnitureItem : public TOwnerDrawItem {
 public:
  using TOwnerDrawItem::TOwnerDrawItem;
  std::int32_t compareColumn(const TLibraryItem& other, std::int32_t column) const override;
  void refresh(IYield* yield) override;
  TLibraryColumnCaptions getColumnCaptions() const override;
  TLibraryColumns getColumns() const override { return classColumns(); }
  TLibraryDetails getDetails() const override { return classDetails(); }

  static TLibraryColumns classColumns();
  static TLibraryDetails classDetails() { return {0, 5}; }

  double getSizeX() const { return _sizeX; }
  double getSizeY() const { return _sizeY; }
  double getSizeZ() const { return _sizeZ; }
  const std::string& getVersion() const { return _version; }
  IPropertySet* getProperties() const { return _properties.get(); }

 private:
  double _sizeX = 0;
  double _sizeY = 0;
  double _sizeZ = 0;
  std::string _version;
  IPtr<IPropertySet> _properties;
};

// Placeholders added to an image list of any size, answering their index: the icons "empty.ico"
// and "error.ico" of the program folder over a base picture.
std::int32_t AddEmptyImage(TLibraryImageList& images);
std::int32_t AddErrorImage(TLibraryImageList& images);

struct ILibraryCache : virtual IInterface {
  static constexpr TGUID iid = "{D9B1E747-D989-4BC7-8877-232CCA3F23F8}"_guid;
  // The shared item of the file, made by the class when there is none; one reference taken.
  virtual TLibraryItem* acquire(const std::string& fileName, const TLibraryItemClass& itemClass) = 0;
  // Unloads the used items and frees the kept ones whose file names begin with the path.
  virtual void invalidateFolder(const std::string& path) = 0;
  virtual void unloadAll() = 0;
  // The item's last reference went: true when the caller frees it.
  virtual bool release(TLibraryItem* item) = 0;
  // The item has a new name: its place among the used items follows.
  virtual void fileNameChanged(TLibraryItem* item) = 0;
};

// The process's cache, made on first use.
ILibraryCache* LibraryCacheInstance();
inline ILibraryCache* GetLibraryCache() {
  return LibraryCacheInstance();
}
// Frees the cache and the items it keeps (at shutdown; the next use makes a new one).
void ReleaseLibraryCache();

}  // namespace quorix
