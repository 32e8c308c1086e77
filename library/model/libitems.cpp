/*
 * Models what a library folder holds, namely folders, materials and furniture elements, which load
 * themselves, draw their picture into an image list, give their column captions, and rename or
 * delete their file. Items are shared through one cache: acquire counts a reference, release gives
 * it back, and an unused item may be kept for later. A picture takes two steps: load calls
 * refresh, which reads the file and keeps a picture, and getImages then fits that into a cell of
 * the list. The file's modification time tells refresh when a kept picture is out of date.
 */
#include "library/model/libitems.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <exception>
#include <memory>

#include "core/base/exception_log.h"
#include "core/base/exceptions.h"
#include "core/base/sys_utils.h"
#include "core/config/conversion_impl.h"
#include "core/config/paths.h"
#include "core/raster/graphics_dibs.h"
#include "core/raster/qt/graphics_dibs.h"
#include "core/stream/class_io.h"
#include "core/view/view3d.h"
#include "platform/qt/desktop.h"
#include "prices/model/prices.h"
#include "render/data/renderer_geometry.h"
#include "render/data/renderer_intf.h"
#include "scene/container/figures_container.h"
#include "scene/materials/renderer_textures.h"

namespace quorix {

// How many unused items the cache keeps; zero or less keeps none. It is read when the cache is
// made, so a later change takes effect only after ReleaseLibraryCache.
std::int32_t LibraryCacheSize = 500;
bool LibraryLines = true;
bool LibraryTransparency = true;
bool LibraryAntialias = true;
bool LibraryBackground = false;
TLibraryBatchChains LibraryBatchChains;
TLibraryConfirm LibraryConfirm;

namespace {

constexpr std::int32_t kPictureSize = 256;
// A file with the same base name and one of these extensions belongs to the item and is renamed
// along with it.
constexpr const char* kCompanionExtensions[] = {"html", "htm"};
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGray(0x80, 0x80, 0x80);

// Brings a comparison down to -1, 0 or 1, so that compare can turn the sign for the reverse order
// without overflow.
std::int32_t Sign(int value) {
  return (value > 0) - (value < 0);
}

// The case-insensitive order of file names and captions.
std::int32_t CompareText(const std::string& a, const std::string& b) {
  return Sign(AnsiFoldCase(a).compare(AnsiFoldCase(b)));
}

template <class T>
std::int32_t CompareValue(T a, T b) {
  return (a > b) - (a < b);
}

std::string FormatLength(double metres) {
  return GetConversionManager()->getDefaultSettings()->formatValue(1, metres);
}

// The extension with its dot, or nothing. A dot in a folder name does not count: "/lib.v2/chair"
// has no extension, while "/lib/oak.old.jpg" has ".jpg".
std::string ExtensionOf(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot);
}

std::string WithoutExtension(const std::string& fileName) {
  return fileName.substr(0, fileName.size() - ExtensionOf(fileName).size());
}

// The modification time in nanoseconds, so two writes within one second can still be told apart;
// empty when the file cannot be examined.
std::optional<std::int64_t> FileStamp(const std::string& fileName) {
  struct stat info {};
  if (stat(fileName.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// lstat does not follow links, so a link whose target is gone still counts as a taken name.
bool Exists(const std::string& fileName) {
  struct stat info {};
  return lstat(fileName.c_str(), &info) == 0;
}

// Library folders hold other people's files: only a regular file is opened, asked of the open
// descriptor (opened without blocking, so a FIFO cannot stall the program).
bool IsRegularFile(const std::string& fileName) {
  const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return regular;
}

class ENotLibraryFile : public Exception {
 public:
  explicit ENotLibraryFile(const std::string& fileName) : Exception("Не файл библиотеки: " + fileName) {}
};

// A picture file read within the image bounds; null when it is missing, too large or damaged.
QImage ReadBoundedImage(const std::string& fileName, const QSize& size = {}) {
  if (!IsRegularFile(fileName)) return {};
  // Qt takes this limit in megabytes, hence the shift by 20, and reads 0 as no limit, hence the
  // least value of 1. The limit holds for the image readers of the whole program.
  QImageReader::setAllocationLimit(static_cast<int>(std::max<std::int64_t>(1, MaxDecodedImageSize >> 20)));
  QImageReader reader(QString::fromStdString(fileName));
  const QSize stored = reader.size();
  try {
    // The size comes from the file's header, so an oversized picture is refused before its pixels
    // are decoded. A format that does not tell its size beforehand is left to the allocation limit
    // above.
    if (stored.isValid()) CheckDecodedImageSize(stored.width(), stored.height(), 4);
  } catch (...) {
    LogException(std::current_exception(), nullptr);
    return {};
  }
  // Formats that cannot scale while reading give the picture at its stored size; the caller must
  // be ready for either.
  if (size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(size);
  return reader.read();
}

// The cell is at least 1 x 1, because a QPainter cannot draw on a null image.
QImage EmptyCell(std::int32_t width, std::int32_t height) {
  QImage cell(std::max(1, width), std::max(1, height), QImage::Format_ARGB32);
  cell.fill(Qt::transparent);
  return cell;
}

std::int32_t ShellIconSize(const TLibraryImageList& images) {
  return images.getWidth() <= 16 || images.getHeight() <= 16 ? 16 : 32;
}

QPixmap ShellIcon(const std::string& fileName, int size) {
  static const QAbstractFileIconProvider provider;
  return provider.icon(QFileInfo(QString::fromStdString(fileName))).pixmap(size, size);
}

// The shell's icon of the file centred in a cell of the list, or a cross when it has none, with
// the overlay over it.
std::int32_t AddShellIcon(TLibraryImageList& images, const std::string& fileName,
                          const std::string& overlay) {
  const std::int32_t size = ShellIconSize(images);
  QImage cell = EmptyCell(images.getWidth(), images.getHeight());
  // A 48 x 48 cell takes the 32 pixel icon at 8, 8, since (48 - 32) / 2 = 8.
  const QRect square((cell.width() - size) / 2, (cell.height() - size) / 2, size, size);
  QPainter painter(&cell);
  const QPixmap icon = ShellIcon(fileName, size);
  if (!icon.isNull()) {
    painter.drawPixmap(square, icon);
  } else {
    const int inset = size / 8;
    painter.setPen(kSilver);
    const QRect cross = square.adjusted(inset, inset, -inset, -inset);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    painter.drawRect(square.adjusted(0, 0, -1, -1));
  }
  if (!overlay.empty()) {
    const QImage picture = ReadBoundedImage(overlay, QSize(size, size));
    if (!picture.isNull()) painter.drawImage(square, picture);
  }
  painter.end();
  return images.append(cell);
}

// The placeholder icons, read once and kept; a missing or unreadable file gives none.
const QImage& PlaceholderIcon(bool error) {
  static const QImage empty = ReadBoundedImage(program_folder() + "empty.ico");
  static const QImage failed = ReadBoundedImage(program_folder() + "error.ico");
  return error ? failed : empty;
}

// Adds a cell with the placeholder icon in its middle, or a cross when the icon could not be read.
// Each side of the icon is 16 in a cell side below 24 and 24 otherwise, so a 48 pixel cell gets 24
// pixels starting at 12.
std::int32_t AddPlaceholder(TLibraryImageList& images, bool error) {
  const std::int32_t width = images.getWidth();
  const std::int32_t height = images.getHeight();
  const QImage& icon = PlaceholderIcon(error);
  QImage cell = EmptyCell(width, height);
  QPainter painter(&cell);
  if (icon.isNull()) {
    const int w = std::min(32, width);
    const int h = std::min(32, height);
    const QRect cross((width - w) / 2, (height - h) / 2, w, h);
    painter.setPen(kSilver);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
  } else {
    const int w = width < 24 ? 16 : 24;
    const int h = height < 24 ? 16 : 24;
    painter.drawImage(QRect((width - w) / 2, (height - h) / 2, w, h), icon);
  }
  painter.end();
  return images.append(cell);
}

// The contents of an element or project file, freed with the holder.
struct TLoadedContents {
  TStreamablePtr<TContainer> container{make<TContainer>(false)};
};

// The geometry cache's update bracket, for the whole load.
struct TGeometryUpdate {
  TGeometryUpdate() { CGeometryCache::beginUpdateGlobal(); }
  ~TGeometryUpdate() { CGeometryCache::endUpdateGlobal(); }
  // A copy would end the update a second time, so the bracket cannot be copied.
  TGeometryUpdate(const TGeometryUpdate&) = delete;
  TGeometryUpdate& operator=(const TGeometryUpdate&) = delete;
};

// A slot that has not been set means loading without a batch processor.
IBatchProcessor* Chain(IBatchProcessor* (*slot)()) {
  return slot ? slot() : nullptr;
}

// Renders the container's contents, seen from a turned viewpoint, into a square picture. The whole
// container is selected while the view is set up, and the selection is cleared before the renderer
// gets the container. The yield goes to the renderer, so a micro-thread can be stopped in the
// middle of it.
QImage RenderElementPicture(TContainer& container, const TBox& box, IYield* yield) {
  TRenderSettingsRec settings;
  settings.rsQuality = rqTextures;
  settings.rsFlags.include(renderShaded);
  if (LibraryLines) settings.rsFlags.include(renderLines);
  if (LibraryTransparency) settings.rsFlags.include(renderTransparent);
  if (LibraryAntialias) settings.rsFlags.include(renderAntialias);
  if (LibraryBackground) settings.rsFlags.include(renderBackground);
  container.selectAll();
  TViewInfo view;
  view.setSize({kPictureSize, kPictureSize});
  view.setOrientation(voCustom);
  view.setBox(box);
  view.setFocus(3.5);
  // The distance grows with pgNSize, which is read after the box and focus have been set: a value
  // of 2 gives 14.3.
  view.setDistance(view.pgNSize * 7 + 0.3);
  view.update();
  view.rotateWorld({100, -30});
  view.update();
  container.clearSelects();
  const CRendererFactoryClass factory = renderer_creator()->getFactory();
  if (!factory) throw EAbstractError();
  const IPtr<IImageRenderer> renderer = factory->createCatalogRenderer();
  const TDIBHolder picture =
      renderer->render(&container, &view, settings, kPictureSize, kPictureSize, false, 0, yield);
  if (!picture) return {};
  // copy() gives the result pixels of its own, since the rendered picture goes with its holder on
  // return.
  return DIBToBitmap(picture.get()).copy();
}

}  // namespace

// ---- TLibraryItem -------------------------------------------------------------------------------

std::string TLibraryItem::folder() const {
  // Keeps the closing slash, so that folder() + text is a path beside the item; a name without a
  // slash gives an empty folder.
  const std::size_t slash = _fileName.rfind('/');
  return slash == std::string::npos ? std::string() : _fileName.substr(0, slash + 1);
}

std::string TLibraryItem::getPureName() const {
  return getShortName();
}

bool TLibraryItem::setPureName(const std::string& text) {
  return setFileName(folder() + text);
}

// The name order, whatever the column. Derived items come back to it when their own column ties,
// which keeps equal sizes or prices sorted by name.
std::int32_t TLibraryItem::compareColumn(const TLibraryItem& other, std::int32_t) const {
  return CompareText(getDisplayName(), other.getDisplayName());
}

void TLibraryItem::refresh(IYield*) {}

bool TLibraryItem::rename(const std::string&) {
  return false;
}

bool TLibraryItem::deleteFile() {
  return false;
}

// Takes the item's present index in the image list and answers the one to use from now on. Derived
// items treat an index above 0 as a picture already made and return it unchanged, so calling again
// adds no second picture.
std::int32_t TLibraryItem::getImages(std::int32_t index, TLibraryImageList&) {
  return index;
}

TLibraryColumnCaptions TLibraryItem::getColumnCaptions() const {
  return {getDisplayName()};
}

TLibraryColumns TLibraryItem::classColumns() {
  return {{"Наименование", -2, TAlignment::taLeftJustify}};
}

// Gives back one reference. When the last one goes, the cache either keeps the item, or answers
// true and leaves the deleting to this method. The pointer must not be used afterwards.
void TLibraryItem::release(TLibraryItem* item) {
  if (!item) return;
  if (--item->_refCount > 0) return;
  if (LibraryCacheInstance()->release(item)) delete item;
}

// Deletes the file and not the object: the holders of the item must still release their
// references. A refused or failed deletion answers false.
bool TLibraryItem::deleteItem(TLibraryItem* item) {
  if (!item) return false;
  item->_deleted = item->deleteFile();
  return item->_deleted;
}

// Folders come before files in both directions, as reverse turns only the column's result.
// Settling this first also keeps a folder away from the compareColumn of a material or element,
// which throws for an item of another kind.
std::int32_t TLibraryItem::compare(const TLibraryItem& other, std::int32_t column, bool reverse) const {
  if (isFolder() != other.isFolder())
    return static_cast<int>(other.isFolder()) - static_cast<int>(isFolder());
  const std::int32_t result = compareColumn(other, column);
  return reverse ? -result : result;
}

// Answers false without refreshing when the lock cannot be had, so two loads of one item do not
// overlap. The guard gives the lock back even when refresh throws, as it does when a micro-thread
// is stopped.
bool TLibraryItem::load(IYield* yield) {
  TBinaryLock::TGuard guard(_lock);
  if (!guard) return false;
  refresh(yield);
  return true;
}

// The file is renamed on disk first, and a refusal leaves the item as it was. The cache must hear
// of the new name, because it finds items in use by a binary search over their names.
bool TLibraryItem::setFileName(const std::string& newFileName) {
  if (!rename(newFileName)) return false;
  _fileName = newFileName;
  LibraryCacheInstance()->fileNameChanged(this);
  return true;
}

std::string TLibraryItem::getShortName() const {
  const std::size_t slash = _fileName.rfind('/');
  return slash == std::string::npos ? _fileName : _fileName.substr(slash + 1);
}

bool TLibraryItem::setShortName(const std::string& text) {
  return setFileName(folder() + text);
}

std::string TLibraryItem::getDisplayName() const {
  return _caption.empty() ? getDisplayText(getShortName()) : _caption;
}

// ---- TShellItem, TDirectoryItem -----------------------------------------------------------------

bool TShellItem::rename(const std::string& newFileName) {
  return platform::ShellRenameFile(getFileName(), newFileName);
}

bool TShellItem::deleteFile() {
  // Without a confirmation handler nothing is deleted, and neither is it when the handler answers
  // no.
  if (!LibraryConfirm) return false;
  std::string question = "Удалить шаблон %s ?";
  question.replace(question.find("%s"), 2, getShortName());
  if (!LibraryConfirm(question)) return false;
  return platform::ShellDeleteFile(getFileName());
}

std::int32_t TShellItem::getImages(std::int32_t index, TLibraryImageList& images) {
  if (index > 0) return index;
  return AddShellIcon(images, getFileName(), {});
}

std::int32_t TDirectoryItem::getImages(std::int32_t index, TLibraryImageList& images) {
  if (index > 0) return index;
  // A folder may carry its own FOLDER.ICO, drawn over the shell's icon; when there is none, the
  // shell's icon stands alone.
  std::string path = getFileName();
  if (!path.empty() && path.back() != '/') path += '/';
  return AddShellIcon(images, getFileName(), path + "FOLDER.ICO");
}

// ---- TOwnerDrawItem -----------------------------------------------------------------------------

std::string TOwnerDrawItem::getPureName() const {
  return WithoutExtension(getShortName());
}

// The text is a name without extension, and the file's own is put back: "ash" given to
// "/lib/oak.jpg" makes "/lib/ash.jpg".
bool TOwnerDrawItem::setPureName(const std::string& text) {
  return setFileName(folder() + text + ExtensionOf(getFileName()));
}

// Drops the kept picture when the file's time differs from the one last seen, and derived
// refreshes then read the file again. If the time cannot be had, for instance because the file is
// gone, what was loaded stays.
void TOwnerDrawItem::refresh(IYield*) {
  const std::optional<std::int64_t> stamp = FileStamp(getFileName());
  if (stamp && stamp != _stamp) {
    _stamp = stamp;
    unload();
  }
}

bool TOwnerDrawItem::rename(const std::string& newFileName) {
  const std::string oldBase = WithoutExtension(getFileName());
  const std::string newBase = WithoutExtension(newFileName);
  // rename(2) replaces an existing file: a name taken by the file or a companion is refused first.
  if (Exists(newFileName)) return false;
  // All the names are checked before anything is renamed, so a clash over a companion leaves every
  // file where it was. The companions follow only once the main file has moved.
  std::vector<std::string> companions;
  for (const char* extension : kCompanionExtensions) {
    const std::string companion = oldBase + "." + extension;
    if (!Exists(companion)) continue;
    if (Exists(newBase + "." + extension)) return false;
    companions.push_back(extension);
  }
  if (!TShellItem::rename(newFileName)) return false;
  for (const std::string& extension : companions)
    platform::ShellRenameFile(oldBase + "." + extension, newBase + "." + extension);
  return true;
}

std::string TOwnerDrawItem::getDisplayText(const std::string& fileName) const {
  return WithoutExtension(fileName);
}

void TOwnerDrawItem::unload() {
  _image = QImage();
  _loaded = false;
}

// Until the item is loaded the index comes back as it is, and the list can ask again later. Loaded
// without a picture means the file could not be shown and gives the error placeholder. Without a
// mask, the colour of the top left pixel is handed over as the mask colour.
std::int32_t TOwnerDrawItem::getImages(std::int32_t index, TLibraryImageList& images) {
  if (index >= 1 || !_loaded) return index;
  const QImage image = createImage(images.getWidth(), images.getHeight());
  if (image.isNull()) return AddErrorImage(images);
  const QImage mask = createMask(images.getWidth(), images.getHeight());
  if (mask.isNull()) return images.addMasked(image, image.pixelColor(0, 0));
  return images.add(image, mask);
}

QImage TOwnerDrawItem::createImage(std::int32_t width, std::int32_t height) const {
  if (_image.isNull()) return {};
  return _image.scaled(std::max(1, width), std::max(1, height), Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
}

QImage TOwnerDrawItem::createMask(std::int32_t, std::int32_t) const {
  return {};
}

// ---- TMaterialItem ------------------------------------------------------------------------------

std::int32_t TMaterialItem::compareColumn(const TLibraryItem& other, std::int32_t column) const {
  const auto* that = dynamic_cast<const TMaterialItem*>(&other);
  if (!that) throw EInvalidCast();
  std::int32_t result = 0;
  switch (column) {
    case 1:
      result = CompareValue(_xSize, that->_xSize);
      break;
    case 2:
      result = CompareValue(_ySize, that->_ySize);
      break;
    case 3:
      result = CompareValue(_transparent, that->_transparent);
      break;
    case 4:
      result = CompareText(getPrice(), that->getPrice());
      break;
    default:
      break;
  }
  return result != 0 ? result : TOwnerDrawItem::compareColumn(other, column);
}

void TMaterialItem::refresh(IYield* yield) {
  TOwnerDrawItem::refresh(yield);
  // A loaded item without a picture goes on, so a file that failed before is tried again at each
  // refresh.
  if (_loaded && !_image.isNull()) return;
  // Sets the flag on every way out, early returns and exceptions included. Without it, a file that
  // cannot be read would count as not yet loaded, and getImages would never give it the error
  // placeholder.
  struct TLoadedFlag {
    bool& loaded;
    ~TLoadedFlag() { loaded = true; }
  } done{_loaded};
  if (!IsRegularFile(getFileName())) return;
  const IPtr<ITexture> texture = LoadFileTexture(getFileName());
  if (!texture) return;
  // The texture's size is divided into metres, the unit FormatLength takes: 600 becomes 0.6.
  _xSize = texture->getXSize() / 1000.0;
  _ySize = texture->getYSize() / 1000.0;
  _transparent = texture->getTransparent();
  _priceID = texture->getPriceID();
  const IPtr<ITextureImage> image = texture->getImage(textureDiffuseMap);
  const IPtr<IDIB> pixels = image ? image->getDIB() : nullptr;
  const PDIB dib = pixels ? pixels->getDIB() : nullptr;
  if (!dib) return;
  const QImage picture = DIBToBitmap(dib);
  _width = picture.width();
  _height = picture.height();
  if (_width <= 0 || _height <= 0) return;
  const int longer = std::max(_width, _height);
  // The longer side is cut to kPictureSize and a smaller picture is not enlarged: 1024 x 512
  // becomes 256 x 128, and 64 x 32 stays. The product is taken in 64 bits so that large sides
  // cannot overflow. A very thin picture such as 2000 x 3 would come to a height of 0, hence the
  // least side of 1 below. _width and _height keep the full size for pictureRect.
  const int side = std::min(longer, kPictureSize);
  const int w =
      _width >= _height ? side : static_cast<int>(static_cast<std::int64_t>(_width) * side / longer);
  const int h =
      _height >= _width ? side : static_cast<int>(static_cast<std::int64_t>(_height) * side / longer);
  _image = picture.scaled(std::max(1, w), std::max(1, h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool TMaterialItem::rename(const std::string& newFileName) {
  const std::string oldFileName = getFileName();
  if (!TOwnerDrawItem::rename(newFileName)) return false;
  // The file already has its new name, so a failure to move the texture data is logged and the
  // rename still counts.
  try {
    MoveTextureData(oldFileName, newFileName);
  } catch (...) {
    LogException(std::current_exception(), nullptr);
  }
  return true;
}

bool TMaterialItem::deleteFile() {
  if (!TOwnerDrawItem::deleteFile()) return false;
  // The file is already gone, so trouble with its texture data is logged and does not turn the
  // answer to false.
  try {
    DeleteTextureData(getFileName());
  } catch (...) {
    LogException(std::current_exception(), nullptr);
  }
  return true;
}

std::string TMaterialItem::getPrice() const {
  const TPriceCategory* category = GetMaterialCategories().find(_priceID);
  return category ? category->getName() : std::string();
}

// The captions follow the order of classColumns: the name, then the four columns. The two after
// them, the joint size and the transparency in words, have no column of their own. An item not yet
// loaded has just its name.
TLibraryColumnCaptions TMaterialItem::getColumnCaptions() const {
  TLibraryColumnCaptions captions = TOwnerDrawItem::getColumnCaptions();
  if (!_loaded) return captions;
  static constexpr const char* kColumnTexts[] = {"-", "+", ""};
  static constexpr const char* kDetailTexts[] = {"", "Прозрачность", "Непрозрачный"};
  // The value comes from the file, and clamping keeps it inside the two tables.
  const std::size_t transparency = static_cast<std::size_t>(std::clamp(_transparent, 0, 2));
  const std::string x = FormatLength(_xSize);
  const std::string y = FormatLength(_ySize);
  captions.insert(captions.end(),
                  {x, y, kColumnTexts[transparency], getPrice(), x + " x " + y, kDetailTexts[transparency]});
  return captions;
}

// The order here is shared with getColumnCaptions and with the column numbers in compareColumn;
// the three must change together.
TLibraryColumns TMaterialItem::classColumns() {
  TLibraryColumns columns = TLibraryItem::classColumns();
  columns.insert(columns.end(), {{"Ширина", 70, TAlignment::taRightJustify},
                                 {"Высота", 70, TAlignment::taRightJustify},
                                 {"Прозрачность", 70, TAlignment::taRightJustify},
                                 {"Цена с НДС", 80, TAlignment::taLeftJustify}});
  return columns;
}

// Fits the picture's proportions into the cell and centres it; right and bottom are exclusive. The
// 2 pixels taken off leave room for the shadow, which lies one pixel right and down. A 1024 x 512
// picture in a 48 x 48 cell starts with right 46 and bottom 512 * 48 / 1024 = 24, then moves by 1
// and 12, giving left 1, top 12, right 47, bottom 36.
void TMaterialItem::pictureRect(std::int32_t width, std::int32_t height, int& left, int& top, int& right,
                                int& bottom) const {
  left = 0;
  top = 0;
  right = width - 2;
  bottom = height - 2;
  if (_height < _width && _width > 0)
    bottom = static_cast<int>(static_cast<std::int64_t>(_height) * height / _width);
  if (_width < _height && _height > 0)
    right = static_cast<int>(static_cast<std::int64_t>(_width) * width / _height);
  const int dx = (width - (right - left)) / 2;
  const int dy = (height - (bottom - top)) / 2;
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
}

QImage TMaterialItem::createImage(std::int32_t width, std::int32_t height) const {
  if (_image.isNull()) return {};
  int left, top, right, bottom;
  pictureRect(width, height, left, top, right, bottom);
  QImage cell(std::max(1, width), std::max(1, height), QImage::Format_ARGB32);
  cell.fill(Qt::white);
  QPainter painter(&cell);
  // A QRect made from two points includes both corners, hence the 1 taken off.
  const QRect frame(QPoint(left, top), QPoint(right - 1, bottom - 1));
  // The order matters: the shadow first, the grey frame over it, then the picture one pixel
  // inside, so that a grey edge is left around it.
  painter.fillRect(frame.translated(1, 1), kSilver);
  painter.fillRect(frame, kGray);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(frame.adjusted(1, 1, -1, -1), _image);
  painter.end();
  return cell;
}

// Black covers the frame and its shadow, white the rest of the cell. The rectangle must be the one
// createImage uses, or the mask would not lie over the picture.
QImage TMaterialItem::createMask(std::int32_t width, std::int32_t height) const {
  if (_image.isNull()) return {};
  int left, top, right, bottom;
  pictureRect(width, height, left, top, right, bottom);
  QImage mask(std::max(1, width), std::max(1, height), QImage::Format_ARGB32);
  mask.fill(Qt::white);
  QPainter painter(&mask);
  const QRect frame(QPoint(left, top), QPoint(right - 1, bottom - 1));
  painter.fillRect(frame.translated(1, 1), Qt::black);
  painter.fillRect(frame, Qt::black);
  painter.end();
  return mask;
}

// ---- TFurnitureItem -----------------------------------------------------------------------------

std::int32_t TFurnitureItem::compareColumn(const TLibraryItem& other, std::int32_t column) const {
  const auto* that = dynamic_cast<const TFurnitureItem*>(&other);
  if (!that) throw EInvalidCast();
  std::int32_t result = 0;
  switch (column) {
    case 1:
      result = CompareValue(_sizeX, that->_sizeX);
      break;
    case 2:
      result = CompareValue(_sizeY, that->_sizeY);
      break;
    case 3:
      result = CompareValue(_sizeZ, that->_sizeZ);
      break;
    case 4:
      // Versions are compared as text, so "10" comes before "9".
      result = CompareText(_version, that->_version);
      break;
    default:
      break;
  }
  return result != 0 ? result : TOwnerDrawItem::compareColumn(other, column);
}

void TFurnitureItem::refresh(IYield* yield) {
  TOwnerDrawItem::refresh(yield);
  if (_loaded && !_image.isNull()) return;
  // Set before the reading starts, so an element that fails to load counts as loaded without a
  // picture and gets the error placeholder. Only a stopped micro-thread takes it back, in the last
  // handler; other exceptions go on to the caller.
  _loaded = true;
  try {
    const TGeometryUpdate update;
    if (!IsRegularFile(getFileName())) throw ENotLibraryFile(getFileName());
    TLoadedContents contents;
    TContainer& container = *contents.container;
    TBox box;
    try {
      // The file is first read as an element, and if that fails, as a whole project. Both ways
      // leave the box and the properties behind for the common part below.
      container.loadSelectsFromFile(getFileName(), Chain(LibraryBatchChains.importChain), yield);
      box = container.getSelectionBox();
      container.setWorkingBox(box);
      TEntity* first =
          container.getSelection()->getCount() > 0 ? container.getSelection()->getFirst() : nullptr;
      // Cloned, because the container and its contents are freed at the end of the load.
      _properties = first && first->getProperties() ? first->getProperties()->clone() : nullptr;
    } catch (const EStopMicroThread&) {
      // A stop is not a wrong format: without this handler the one below would catch it and start
      // reading the file as a project.
      throw;
    } catch (...) {
      // The project goes into a new container, as the failed attempt may have left part of its
      // contents in the first.
      TLoadedContents project;
      contents.container = std::move(project.container);
      TContainer& loaded = *contents.container;
      loaded.loadFromFile(getFileName(), Chain(LibraryBatchChains.loadChain), yield);
      loaded.selectAll();
      box = loaded.getSelectionBox();
      loaded.clearSelects();
      _properties = loaded.getProperties() ? loaded.getProperties()->clone() : nullptr;
    }
    TContainer& source = *contents.container;
    // Brings the box into metres for FormatLength: an extent of 6000 gives 0.6.
    _sizeX = (box.xMax - box.xMin) * 0.0001;
    _sizeY = (box.yMax - box.yMin) * 0.0001;
    _sizeZ = (box.zMax - box.zMin) * 0.0001;
    _version = source.getVersionStr();
    _image = RenderElementPicture(source, box, yield);
  } catch (const EStopMicroThread&) {
    _loaded = false;
    throw;
  }
}

TLibraryColumnCaptions TFurnitureItem::getColumnCaptions() const {
  TLibraryColumnCaptions captions = TOwnerDrawItem::getColumnCaptions();
  if (!_loaded) return captions;
  const std::string x = FormatLength(_sizeX);
  const std::string y = FormatLength(_sizeY);
  const std::string z = FormatLength(_sizeZ);
  // The last caption, the joint size, has no column in classColumns; the ones before it match the
  // columns in order.
  captions.insert(captions.end(), {x, y, z, _version, x + " x " + y + " x " + z});
  return captions;
}

TLibraryColumns TFurnitureItem::classColumns() {
  TLibraryColumns columns = TLibraryItem::classColumns();
  columns.insert(columns.end(), {{"Ширина", 70, TAlignment::taRightJustify},
                                 {"Высота", 70, TAlignment::taRightJustify},
                                 {"Глубина", 70, TAlignment::taRightJustify},
                                 {"Версия", 80, TAlignment::taRightJustify}});
  return columns;
}

// ---- Placeholders -------------------------------------------------------------------------------

std::int32_t AddEmptyImage(TLibraryImageList& images) {
  return AddPlaceholder(images, false);
}

std::int32_t AddErrorImage(TLibraryImageList& images) {
  return AddPlaceholder(images, true);
}

// ---- The cache ----------------------------------------------------------------------------------

class CLibraryCache final : public Implements<TSafeInterfacedObject, ILibraryCache> {
 public:
  explicit CLibraryCache(std::int32_t size) : _size(size) {}
  ~CLibraryCache() override { unloadAll(); }

  // Looks among the items in use, then among the kept ones, and creates an item only when both
  // fail; itemClass plays no part for an item already there. Each call adds one reference, to be
  // given back through TLibraryItem::release.
  TLibraryItem* acquire(const std::string& fileName, const TLibraryItemClass& itemClass) override {
    const auto position = lowerBound(fileName);
    TLibraryItem* item = nullptr;
    if (position != _used.end() && (*position)->getFileName() == fileName) {
      item = *position;
    } else {
      const auto kept = std::find_if(_cached.rbegin(), _cached.rend(), [&](const TLibraryItem* candidate) {
        return candidate->getFileName() == fileName;
      });
      if (kept != _cached.rend()) {
        item = *kept;
        // A reverse iterator's base() lies one element further on, so it is stepped once before it
        // is turned into the forward iterator that erase needs.
        _cached.erase(std::next(kept).base());
      } else {
        item = itemClass.create(fileName);
      }
      _used.insert(position, item);
    }
    ++item->_refCount;
    return item;
  }

  // Items in use are only unloaded, since lists still point at them; kept ones are deleted.
  // Sub-folders are included. The path should end with a slash, or "/lib/oak" would also take in
  // "/lib/oak2/a.jpg".
  void invalidateFolder(const std::string& path) override {
    const std::string prefix = AnsiFoldCase(path);
    const auto inFolder = [&](const TLibraryItem* item) {
      return AnsiFoldCase(item->getFileName()).starts_with(prefix);
    };
    for (TLibraryItem* item : _used)
      if (inFolder(item)) item->unload();
    std::erase_if(_cached, [&](TLibraryItem* item) {
      if (!inFolder(item)) return false;
      delete item;
      return true;
    });
  }

  void unloadAll() override {
    for (TLibraryItem* item : _used) item->unload();
    for (TLibraryItem* item : _cached) delete item;
    _cached.clear();
  }

  // Answers true when the caller is to delete the item, false when the cache has kept it. An item
  // handed out by a cache that has since been released is not found in _used, and is dealt with in
  // the same way.
  bool release(TLibraryItem* item) override {
    const auto used = std::find(_used.begin(), _used.end(), item);
    if (used != _used.end()) _used.erase(used);
    if (_size <= 0 || !item->isValid()) {
      std::erase(_cached, item);
      return true;
    }
    if (static_cast<std::int32_t>(_cached.size()) >= _size) {
      // A full cache is cut to below three quarters at once, so trimming does not come with each
      // release. With a size of 500 the bound is 375: the oldest 126 go, 374 stay, and the new
      // item makes 375.
      const std::int32_t bound = std::max(1, (_size * 3) / 4);
      while (!_cached.empty() && static_cast<std::int32_t>(_cached.size()) >= bound) {
        delete _cached.front();
        _cached.erase(_cached.begin());
      }
    }
    _cached.push_back(item);
    return false;
  }

  void fileNameChanged(TLibraryItem* item) override {
    // Sought by address, because the item already bears its new name while it still stands at the
    // place of the old one. It must come out before lowerBound searches, which needs a sorted
    // list.
    const auto used = std::find(_used.begin(), _used.end(), item);
    if (used == _used.end()) return;
    _used.erase(used);
    _used.insert(lowerBound(item->getFileName()), item);
  }

 private:
  // Names that differ only in letter case are different files here: they sort side by side,
  // ordered by their bytes, and are looked up exactly.
  std::vector<TLibraryItem*>::iterator lowerBound(const std::string& fileName) {
    const std::string folded = AnsiFoldCase(fileName);
    return std::lower_bound(_used.begin(), _used.end(), fileName,
                            [&](const TLibraryItem* item, const std::string&) {
                              const int order = AnsiFoldCase(item->getFileName()).compare(folded);
                              // The folded names decide first and the bytes break the tie:
                              // "Oak.jpg" and "oak.jpg" fold alike, and the capital comes first.
                              return order != 0 ? order < 0 : item->getFileName() < fileName;
                            });
  }

  std::vector<TLibraryItem*> _used;    // sorted by file name
  std::vector<TLibraryItem*> _cached;  // oldest first
  std::int32_t _size;
};

namespace {

IPtr<ILibraryCache>& CacheSlot() {
  static IPtr<ILibraryCache> cache;
  return cache;
}

}  // namespace

ILibraryCache* LibraryCacheInstance() {
  IPtr<ILibraryCache>& cache = CacheSlot();
  if (!cache) cache = make<CLibraryCache>(LibraryCacheSize);
  return cache.get();
}

// Drops the cache, and the next LibraryCacheInstance call makes a new one with the size then set.
// Items still held by lists stay alive but lose their loaded contents when the old cache goes.
void ReleaseLibraryCache() {
  CacheSlot() = nullptr;
}

}  // namespace quorix
