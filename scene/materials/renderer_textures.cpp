/*
 * Loads textures from files and program resources, shares the file textures through a cache, and
 * keeps their settings in INI files beside the images. A name is confined to the materials folder
 * and folded to a key, then looked up or loaded. Settings are read on the first request, and
 * pixels only when an image is measured or its DIB is asked for. A changed setting is announced
 * with NotifyChanged; CFileTexture::changed saves it and the cache passes the texture's name to
 * its listeners. The cache itself does not keep textures alive except while locked: a texture
 * leaves it before its last reference goes.
 */
#include "scene/materials/renderer_textures.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "core/base/events.h"
#include "core/base/rtl_math.h"
#include "core/base/sys_utils.h"
#include "core/config/config_impl.h"
#include "core/config/paths.h"
#include "core/raster/dib_files.h"
#include "core/stream/streamfactory.h"
#include "scene/materials/renderer_textures_stats.h"
#include "scene/materials/texture_ini_files.h"
#include "scene/materials/texture_resources.h"

namespace quorix {

namespace {

constexpr std::string_view SettingsFileName = "textures.ini";
constexpr std::string_view DefaultSettingsFileName = "textures.default.ini";
constexpr std::string_view NormalMapSuffix = ".normalmap";

// The folder of a file with its trailing delimiter ("" for a bare name).
std::string FolderOf(const std::string& file) {
  // Stored names may use either delimiter, so the last of both kinds counts: "a/b\c.bmp" gives
  // "a/b\".
  const std::size_t slash = file.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string NameOf(const std::string& file) {
  const std::size_t slash = file.find_last_of("/\\");
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
  // The search goes on behind the inserted text. Otherwise replacing "|" by "||" would find its
  // own result and never end.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// The parsed settings files of a folder, shipped first; nil for one that is missing.
struct TSettingsFiles {
  // The order matters: ReadSectionFrom reads them one after the other, so textures.ini overrides
  // textures.default.ini.
  std::array<IPtr<IINI>, 2> files;
  friend bool operator==(const TSettingsFiles&, const TSettingsFiles&) = default;
};

TSettingsFiles SettingsFiles(const std::string& folder) {
  TSettingsFiles result;
  std::size_t i = 0;
  for (const std::string_view name : {DefaultSettingsFileName, SettingsFileName}) {
    const std::string path = folder + std::string(name);
    IPtr<IINI> ini = ReadTextureIniFile(path);
    // The path is tried as written first; resolving it against the disk is the fallback when that
    // yields no file.
    if (!ini) {
      if (const std::optional<std::string> onDisk = ResolveStoredPath(path))
        ini = ReadTextureIniFile(*onDisk);
    }
    result.files[i++] = std::move(ini);
  }
  return result;
}

[[noreturn]] void RaiseSettingsError(const std::string& path, const std::exception& e) {
  throw ETextureSettingsError("Cannot save the texture settings in \"" + path + "\": " + e.what());
}

// A folder or device in the settings file's place cannot take settings.
void RequireFileOrNothing(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
    throw ETextureSettingsError("Cannot save the texture settings in \"" + path + "\": it is no file");
  }
}

// A settings file opened for changing; save writes it back.
class TSettingsWriter {
 public:
  // Opens textures.ini of the folder, never the shipped file. Failures to open or save surface as
  // ETextureSettingsError with the path in the message.
  explicit TSettingsWriter(const std::string& folder)
      : _path(StoredPathForWriting(folder + std::string(SettingsFileName))) {
    RequireFileOrNothing(_path);
    try {
      _ini = CreateFileINI(_path);
    } catch (const std::exception& e) {
      RaiseSettingsError(_path, e);
    }
  }

  IINI* operator->() const { return _ini.get(); }
  IINI* get() const { return _ini.get(); }

  void save() {
    try {
      _ini->updateFile();
    } catch (const std::exception& e) {
      RaiseSettingsError(_path, e);
    }
    // Reached only when the update succeeded, as RaiseSettingsError does not return.
    Written(_path);
  }

  // Has to follow every write to a settings file, so that later reads through ReadTextureIniFile
  // and ResolveStoredPath take the change into account.
  static void Written(const std::string& path) {
    TextureIniFileWritten(path);
    StoredFolderChanged(FolderOf(path));
  }

 private:
  std::string _path;
  IPtr<IINI> _ini;
};

void ReadSectionFrom(const TSettingsFiles& files, TTextureData& d, const std::string& section) {
  for (const IPtr<IINI>& ini : files.files) {
    // Each file is read with the values so far as defaults. With xmm = 500 in the shipped file and
    // 600 in the user's, the result is 600; a key found in just one of them keeps that value.
    if (ini) read_texture_section(ini.get(), d, section);
  }
}

// The defaults of a folder, worked out again only when one of its files was parsed again.
const TTextureData& FolderDefaults(const std::string& folder, const TSettingsFiles& files) {
  struct TEntry {
    TSettingsFiles files;  // held, so that a file parsed later cannot look like one of these
    TTextureData defaults;
  };
  static std::unordered_map<std::string, TEntry> folders;
  // A new entry holds the built-in defaults, which are right for a folder without files.
  TEntry& entry = folders[folder];
  // Compares the pointers of the parsed files, not their contents.
  if (!(entry.files == files)) {
    entry.files = files;
    // Starts again from the built-in values, so a key removed from a file does not leave its old
    // value behind. "default" is read last and wins over "defaultsize".
    entry.defaults = DefaultTextureData;
    ReadSectionFrom(files, entry.defaults, "defaultsize");
    ReadSectionFrom(files, entry.defaults, "default");
  }
  return entry.defaults;
}

// The textures of the process; a texture made outside the cache asks it in vain to be removed.
CTextureCache* TheCache = nullptr;
// Holds the owning reference to the cache, while TheCache is a plain pointer for quick access.
IPtr<ITextureCache>& CacheHolder() {
  static IPtr<ITextureCache> holder;
  return holder;
}

// The material name confined to the materials folder: root + the name relative to it, with "\"
// as "/" and ".", ".." and empty components applied; nullopt for a name that would leave the
// folder, names the folder itself or holds a NUL.
std::optional<std::string> ConfinedTextureKey(const std::string& name) {
  static std::string setting, root, foldedRoot;  // the folder setting as last seen, and its forms
  // The derived forms are worked out again only when the setting has changed, since each texture
  // lookup passes here.
  if (setting != MaterialsFolder) {
    setting = MaterialsFolder;
    root = setting;
    std::replace(root.begin(), root.end(), '\\', '/');
    if (!root.empty() && root.back() != '/') root += '/';
    foldedRoot = AnsiFoldCase(root);
  }
  if (root.empty()) return std::nullopt;  // no materials folder yet: nothing to confine names to
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  // The first occurrence of the root, ignoring case, goes: a full path and a relative one meet.
  const std::string folded = AnsiFoldCase(relative);
  if (const std::size_t at = folded.find(foldedRoot); at != std::string::npos) {
    // Folding that kept the length keeps the offsets; otherwise every occurrence goes.
    if (folded.size() == relative.size()) {
      relative.erase(at, root.size());
    } else {
      relative = AnsiReplaceText(relative, root, "");
    }
  }
  return ConfinedPath(root, relative);
}

}  // namespace

// Images.

CTextureImage::CTextureImage(CTexture* texture, TNTextureImageKind kind, std::string name)
    : Implements(static_cast<ITexture*>(texture)), _texture(texture), _name(std::move(name)), _kind(kind) {}

// The leash is cut loose first: a CDIB that outlives the image then returns nil and does not reach
// back into a destroyed object. The pixels are freed by force, whatever the counter says.
CTextureImage::~CTextureImage() {
  if (_leash) _leash->_owner = nullptr;
  if (_mipmaps) recordFree(*texture_cache_stats()->getMipmaps(), static_cast<std::uint32_t>(_size));
  _mipmaps = nullptr;
  releasePixels(true);
}

// A reference to an image counts for its texture as well, so a caller who holds just the image can
// rely on _texture.
std::int32_t CTextureImage::_AddRef() {
  ownAddRef();
  return static_cast<ITexture*>(_texture)->_AddRef();
}

std::int32_t CTextureImage::_Release() {
  // The pointer is copied because ownRelease may end this object, after which its fields must not
  // be read.
  ITexture* texture = _texture;
  ownRelease();
  return texture->_Release();
}

// Does nothing when the pixels are there or an earlier attempt failed. No exception derived from
// std::exception leaves it: the image is marked invalid and keeps its initial measures. A new
// attempt needs a new image object, which the texture makes after dropImages.
void CTextureImage::loadPixels() {
  if (_invalid || _image) return;
  try {
    const std::unique_ptr<TStream> stream = _texture->openImage(_kind);
    TDIBHolder loaded = LoadDIBFromStream(*stream, TDIBFileKind::dfkDetect);
    if (!loaded) throw ENoTexture();
    // The hook owns the image it was given once it returns.
    PDIB processed = texture_cache()->processImage(loaded.get());
    loaded.release();
    if (!processed) throw ENoTexture();
    _image = processed;
  } catch (const std::exception&) {
    _invalid = true;
    return;
  }
  // Booked with the size of the processed image, because releasePixels subtracts the size of that
  // same image.
  recordAlloc(*texture_cache_stats()->getDibs(), static_cast<std::uint32_t>(_image->dibSize));
  // These values stay after the pixels are freed, so the measuring getters need the file just
  // once.
  _width = _image->dibWidth;
  _height = _image->dibHeight;
  _color = ColorToBGRA(SampleAverageColor(*_image));
  _transparent = HasTransparency(_image);
  _data_ok = true;
}

void CTextureImage::releasePixels(bool force) {
  if (!_image) return;
  --_counter;
  if (force || _counter <= 0) {
    recordFree(*texture_cache_stats()->getDibs(), static_cast<std::uint32_t>(_image->dibSize));
    FreeDIB(_image);
  }
}

// Loads the pixels for their measures and lets them go at once. After a failure _data_ok stays
// false, but _invalid makes each further call return without opening the file again.
void CTextureImage::measure() {
  if (_data_ok) return;
  loadPixels();
  releasePixels(false);
}

std::string CTextureImage::getName() {
  return _name;
}

TBGRA CTextureImage::getColor() {
  measure();
  return _color;
}

std::int32_t CTextureImage::getWidth() {
  measure();
  return _width;
}

std::int32_t CTextureImage::getHeight() {
  measure();
  return _height;
}

namespace {

// pixels * numerator / size, rounded; 0 without a size.
std::int32_t PerSize(std::int32_t pixels, std::int32_t numerator, std::int32_t size) {
  if (size == 0) return 0;
  // A 512 pixel image with border 10 and size 1000 gives 5.12, so 5. The product is formed in
  // double, where large values cannot overflow.
  return RoundToInt(static_cast<double>(numerator) * pixels / size);
}

}  // namespace

std::int32_t CTextureImage::getBorderPixelsX() {
  return PerSize(getWidth(), _texture->getBorder(), _texture->getXSize());
}

std::int32_t CTextureImage::getBorderPixelsY() {
  return PerSize(getHeight(), _texture->getBorder(), _texture->getYSize());
}

IPtr<IDIB> CTextureImage::getDIB() {
  // One CDIB serves all holders at a time. _leash does not own it: its destructor clears the
  // field, and the next call makes a new one and loads the pixels again if needed.
  if (!_leash) _leash = make<CDIB>(this);
  return IPtr<IDIB>(_leash);
}

bool CTextureImage::getTransparent() {
  measure();
  return _transparent;
}

std::int32_t CTextureImage::getResolutionX() {
  // Pixels per 1000 units of size: 512 pixels across a size of 2000 give 256.
  return PerSize(getWidth(), 1000, _texture->getXSize());
}

std::int32_t CTextureImage::getResolutionY() {
  return PerSize(getHeight(), 1000, _texture->getYSize());
}

IPtr<IInterface> CTextureImage::getMipmaps() {
  return _mipmaps;
}

bool CTextureImage::hasMipmaps() {
  return _has_mipmaps;
}

void CTextureImage::setMipmaps(IInterface* mipmaps) {
  // The statistics change only when mipmaps appear or go; replacing one set by another books
  // nothing.
  if (!_mipmaps && mipmaps) {
    recordAlloc(*texture_cache_stats()->getMipmaps(), static_cast<std::uint32_t>(_size));
  } else if (_mipmaps && !mipmaps) {
    recordFree(*texture_cache_stats()->getMipmaps(), static_cast<std::uint32_t>(_size));
  }
  _mipmaps = mipmaps;
  // Set for nil too, so hasMipmaps tells that mipmaps were set, not that there are some.
  _has_mipmaps = true;
}

CDIB::CDIB(CTextureImage* owner) : _owner(owner) {
  // A failed load does not stop the construction; getDIB of the object then returns nil.
  _owner->loadPixels();
}

CDIB::~CDIB() {
  // The image went first and has already freed its pixels.
  if (!_owner) return;
  _owner->releasePixels(false);
  _owner->_leash = nullptr;
}

PDIB CDIB::getDIB() {
  return _owner ? _owner->_image : nullptr;
}

// Textures.

CTexture::CTexture(std::string name)
    : _update_lock(CreateUpdateLock(static_cast<ITexture*>(this))), _name(std::move(name)) {}

CTexture::~CTexture() {
  // The images refer to the texture through a plain pointer, so they are let go while it still
  // exists.
  dropImages();
  _dataLoaded = false;
  _update_lock = nullptr;
}

bool CTexture::getInterface(const TGUID& iid, void** obj) {
  // The update lock is a separate object, so a request for its interface is passed on to it.
  if (iid == IUpdateLock::iid) return _update_lock->QueryInterface(iid, obj) == S_OK;
  return Implements::getInterface(iid, obj);
}

// Leaving the cache before destruction starts keeps lookup from handing out a texture that is
// about to go. TheCache is nil once the cache itself is gone.
void CTexture::beforeLastRelease() {
  if (TheCache) TheCache->remove(this);
}

void CTexture::dropImages() {
  // With the flag cleared, the next getImage makes fresh image objects, which may load again even
  // if the old ones were invalid.
  _imagesLoaded = false;
  for (IPtr<IInterface>& image : _images) image = nullptr;
}

CTextureImage* CTexture::image(TNTextureImageKind kind) const {
  return static_cast<CTextureImage*>(ImplementingObject(_images[kind].get()));
}

// Returns true only for the call that does the loading. The override in CFileTexture relies on
// this to add the stored settings exactly once, on top of the built-in ones set here.
bool CTexture::ensureData() {
  if (_dataLoaded) return false;
  _dataLoaded = true;
  _data = DefaultTextureData;
  return true;
}

// Common path of the simple setters. An equal value ends it early, so setting what is already
// there neither notifies nor writes a file.
template <class T>
void CTexture::store(T TTextureData::*field, T value) {
  // A change is saved whole: the other settings must be the stored ones, not stale or defaults.
  ensureData();
  if (_data.*field == value) return;
  _data.*field = value;
  NotifyChanged(static_cast<ITexture*>(this));
}

IPtr<INMaterial> CTexture::getNMaterial() {
  ensureData();
  return CreateNMaterial(_data.tdMaterial);
}

std::string CTexture::getName() {
  ensureData();
  return _name;
}

IPtr<ITextureImage> CTexture::getImage(TNTextureImageKind kind) {
  ensureData();
  if (!_imagesLoaded) {
    _imagesLoaded = true;
    // Both image objects are made together, but no pixels are read here; only the names are worked
    // out.
    for (const TNTextureImageKind k : {textureDiffuseMap, textureNormalMap}) {
      CTextureImage* made = make<CTextureImage>(this, k, getImageName(k));
      _images[k] = query<IInterface>(static_cast<ITextureImage*>(made));
    }
  }
  return IPtr<ITextureImage>(image(kind));
}

std::int32_t CTexture::getXSize() {
  ensureData();
  return _data.tdXSize;
}

std::int32_t CTexture::getYSize() {
  ensureData();
  return _data.tdYSize;
}

std::int32_t CTexture::getThickness() {
  ensureData();
  return _data.tdThickness;
}

std::int32_t CTexture::getPriceID() {
  ensureData();
  return _data.tdPriceID;
}

bool CTexture::getReplaceAll() {
  ensureData();
  return _data.tdReplaceAll;
}

std::int32_t CTexture::getTransparent() {
  ensureData();
  return _data.tdTransparent;
}

std::int32_t CTexture::getBorder() {
  ensureData();
  return _data.tdBorder;
}

std::int32_t CTexture::getBorderColor() {
  ensureData();
  return _data.tdBorderColor;
}

float CTexture::getUNormalScale() {
  ensureData();
  return _data.tdUNormalScale;
}

float CTexture::getVNormalScale() {
  ensureData();
  return _data.tdVNormalScale;
}

void CTexture::setXSize(std::int32_t value) {
  store(&TTextureData::tdXSize, value);
}

void CTexture::setYSize(std::int32_t value) {
  store(&TTextureData::tdYSize, value);
}

void CTexture::setThickness(std::int32_t value) {
  store(&TTextureData::tdThickness, value);
}

void CTexture::setPriceID(std::int32_t value) {
  store(&TTextureData::tdPriceID, value);
}

void CTexture::setReplaceAll(bool value) {
  store(&TTextureData::tdReplaceAll, value);
}

void CTexture::setTransparent(std::int32_t value) {
  store(&TTextureData::tdTransparent, value);
}

void CTexture::setBorder(std::int32_t value) {
  store(&TTextureData::tdBorder, value);
}

void CTexture::setBorderColor(std::int32_t value) {
  store(&TTextureData::tdBorderColor, value);
}

void CTexture::changed() {
  NotifyChanged(static_cast<ITexture*>(this));
}

float2 CTexture::getSize() {
  ensureData();
  // Settings are whole thousandths of the unit used here: a stored 1500 is 1.5.
  return {_data.tdXSize / 1000.0, _data.tdYSize / 1000.0};
}

float2 CTexture::getBorderSize() {
  ensureData();
  return {_data.tdBorder / 1000.0, _data.tdBorder / 1000.0};
}

float2 CTexture::getOuterSize() {
  const float2 size = getSize();
  const float2 border = getBorderSize();
  // The border is added once per axis, not on both sides: 1000 with a border of 10 gives 1.01.
  return {size.x + border.x, size.y + border.y};
}

// Sets both axes with a single notification. Going through setXSize and setYSize would announce,
// and for a file texture save, a state with only one of them changed.
void CTexture::setSize(const float2& size) {
  const std::int32_t x = RoundToInt(size.x * 1000);
  const std::int32_t y = RoundToInt(size.y * 1000);
  ensureData();
  // Compared after rounding, so 0.2994 against a stored 299 is no change.
  if (x == _data.tdXSize && y == _data.tdYSize) return;
  _data.tdXSize = x;
  _data.tdYSize = y;
  NotifyChanged(static_cast<ITexture*>(this));
}

void CTexture::setBorderSize(const float2& size) {
  // There is one border width for both axes, so only x is used and y is ignored.
  store(&TTextureData::tdBorder, RoundToInt(size.x * 1000));
}

TMaterialInfo CTexture::getMaterial() {
  ensureData();
  return _data.tdMaterial;
}

void CTexture::setMaterial(const TMaterialInfo& info) {
  ensureData();
  // A material with a NaN never equals the stored one and is announced each time.
  if (SameMaterialInfo(_data.tdMaterial, info)) return;
  _data.tdMaterial = info;
  NotifyChanged(static_cast<ITexture*>(this));
}

CFileTexture::CFileTexture(const std::string& fileName)
    : Implements([&] {
        // Runs before the base is constructed, so a missing file throws ENoTexture before the
        // texture exists. The resolved path becomes _name, and with it the base of the settings
        // folder, section and normal map name.
        std::optional<std::string> path = ResolveStoredPath(fileName);
        std::error_code ec;
        if (!path || !std::filesystem::is_regular_file(*path, ec)) throw ENoTexture();
        return std::move(*path);
      }()) {}

// Builds the settings in layers: built-in values, the folder's defaults, then the section named
// after the file. Each layer replaces just the keys it holds.
bool CFileTexture::ensureData() {
  if (!CTexture::ensureData()) return false;
  const std::string folder = FolderOf(_name);
  // Read once and used for both steps, so folder defaults and own section come from the same
  // parsed files.
  const TSettingsFiles files = SettingsFiles(folder);
  _data = FolderDefaults(folder, files);
  ReadSectionFrom(files, _data, texture_ini_section(_name));
  return true;
}

// For "oak.jpg" the normal map is "oak.jpg.normalmap" if it exists, otherwise "default.normalmap"
// in the same folder. The shared name is returned even when there is no such file; that shows only
// when the image is opened.
std::string CFileTexture::getImageName(TNTextureImageKind kind) {
  if (kind == textureDiffuseMap) return _name;
  const std::string own = _name + std::string(NormalMapSuffix);
  if (std::optional<std::string> path = ResolveStoredPath(own)) return *path;
  const std::string shared = FolderOf(_name) + "default" + std::string(NormalMapSuffix);
  return ResolveStoredPath(shared).value_or(shared);
}

std::unique_ptr<TStream> CFileTexture::openImage(TNTextureImageKind kind) {
  const std::string name = getImageName(kind);
  return CStreamFactory::open_stream(ResolveStoredPath(name).value_or(name), TStreamKind::skTextures);
}

// The object stays valid and cached; settings and images are read again on the next request.
// Settings that were not saved are lost.
void CFileTexture::unload() {
  dropImages();
  _dataLoaded = false;
}

void CFileTexture::changed(IInterface* /*sender*/, std::uint32_t /*flags*/) {
  dropImages();
  const std::string folder = FolderOf(_name);
  TTextureData defaults;
  // The folder's defaults without this texture's own section, since save_texture_data writes only
  // what differs from them.
  load_texture_data(defaults, folder);
  // A failed save keeps the settings in memory, so the user may try again.
  save_texture_data(_data, folder, texture_ini_section(_name), defaults);
  // After a save the next getter reads the settings back from the files.
  _dataLoaded = false;
}

CResourceTexture::CResourceTexture(const std::string& resourceName) : CTexture(resourceName) {
  // The name is checked here so that a missing picture shows at construction, as it does for file
  // textures.
  if (FindProgramPicture(resourceName).empty()) throw ENoTexture();
}

std::string CResourceTexture::getImageName(TNTextureImageKind /*kind*/) {
  return _name;
}

std::unique_ptr<TStream> CResourceTexture::openImage(TNTextureImageKind kind) {
  // Program pictures have no normal map. loadPixels catches this and marks that image invalid,
  // while the diffuse image is not affected.
  if (kind == textureNormalMap) throw ENoTexture();
  const std::span<const std::uint8_t> bytes = FindProgramPicture(_name);
  return std::make_unique<TMemoryStream>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

namespace {

template <class T>
IPtr<ITexture> Completed(T* texture) {
  // Holding it first: loading the settings may take and drop references.
  IPtr<ITexture> result(static_cast<ITexture*>(texture));
  // Loads the settings at once, while other textures would wait for the first getter.
  texture->ensureData();
  return result;
}

}  // namespace

IPtr<ITexture> NewFileTexture(const std::string& fileName) {
  return Completed(make<CFileTexture>(fileName));
}

IPtr<ITexture> NewResourceTexture(const std::string& resourceName) {
  return Completed(make<CResourceTexture>(resourceName));
}

// The cache.

CTextureCache::~CTextureCache() {
  // Textures released from here on find no cache to leave.
  if (TheCache == this) TheCache = nullptr;
  // Textures may outlive the cache, so it is removed as their listener before it goes.
  for (const auto& [key, entry] : _textures)
    DisconnectEvents(entry.texture, static_cast<IChangeEvents*>(this));
  _textures.clear();
  _locked.reset();
}

// Returns nil for a name outside the materials folder and for a file that does not exist. Other
// errors while loading pass through to the caller.
IPtr<ITexture> CTextureCache::lookup(const std::string& name) {
  const std::optional<std::string> key = ConfinedTextureKey(name);
  if (!key) return nullptr;
  // Names that differ only in case share one entry and so one texture object.
  const std::string folded = AnsiFoldCase(*key);
  if (const auto it = _textures.find(folded); it != _textures.end())
    return IPtr<ITexture>(it->second.texture);
  // The key's text is inside the folder; a link there must not lead out of it.
  if (!LiesInsideRealFolder(MaterialsFolder, *key)) return nullptr;
  IPtr<ITexture> texture;
  try {
    texture = NewFileTexture(*key);
  } catch (const ENoTexture&) {
    return nullptr;
  }
  add(folded, texture.get());
  return texture;
}

void CTextureCache::add(const std::string& key, ITexture* texture) {
  // While the cache is locked a new texture is held as well, so it survives until the lock ends
  // even if its user drops it.
  if (_locked) _locked->push_back(IPtr<ITexture>(texture));
  _textures.insert_or_assign(key, TEntry{texture->getName(), texture});
  ConnectEvents(texture, static_cast<IChangeEvents*>(this), "texture -> texture_cache");
}

// The name goes in and out: when it is not found, the substitute may rewrite it, and the caller
// then sees the name that was really used. The new name gets one lookup, with no second
// substitution.
IPtr<ITexture> CTextureCache::getTexture(std::string& name) {
  IPtr<ITexture> texture = lookup(name);
  if (!texture && _substitute && _substitute->substitute(name)) texture = lookup(name);
  return texture;
}

std::int32_t CTextureCache::getCount() {
  return static_cast<std::int32_t>(_textures.size());
}

IPtr<ITextureSubstitute> CTextureCache::getSubstitute() {
  return _substitute;
}

IPtr<ITextureProcessImage> CTextureCache::getProcessImage() {
  return _processImage;
}

void CTextureCache::refreshAll() {
  // An empty folder matches each texture, and the listeners are told an empty name.
  refresh(std::string());
}

void CTextureCache::setSubstitute(ITextureSubstitute* substitute) {
  _substitute = substitute;
  // A newly set substitute starts without the choices of earlier use.
  if (_substitute) _substitute->resetChoices();
}

void CTextureCache::setProcessImage(ITextureProcessImage* processImage) {
  _processImage = processImage;
}

void CTextureCache::lock() {
  if (!_lock.lock()) return;
  _locked = std::make_unique<std::vector<IPtr<ITexture>>>();
  // The map gives no ownership, so each cached texture gets a counted reference for the time of
  // the lock. Textures that go out of use meanwhile need not be loaded again.
  for (const auto& [key, entry] : _textures) _locked->push_back(IPtr<ITexture>(entry.texture));
}

namespace {

// The textures as counted references, so that unloading one cannot pull another from under us.
std::vector<IPtr<IUnloadable>> Unloadables(const auto& textures, const std::string& folder) {
  std::vector<IPtr<IUnloadable>> found;
  for (const auto& [key, entry] : textures) {
    // An empty folder takes all. The test is a plain prefix that ignores case, so textures in
    // subfolders are included.
    if (!folder.empty() && !StartsWithText(folder, entry.name)) continue;
    if (IPtr<IUnloadable> unloadable = query<IUnloadable>(entry.texture))
      found.push_back(std::move(unloadable));
  }
  return found;
}

}  // namespace

void CTextureCache::unlock() {
  if (_lock.unlock()) {
    // The field goes first: the textures released here call remove, which must not find it.
    std::unique_ptr<std::vector<IPtr<ITexture>>> locked = std::move(_locked);
    locked.reset();
  }
  // Textures still in use stay in the cache but drop images and settings, and so pick up changed
  // files on their next use.
  for (const IPtr<IUnloadable>& texture : Unloadables(_textures, std::string())) texture->unload();
  texture_cache_stats()->resetPeeks();
}

void CTextureCache::refresh(const std::string& folder) {
  // Unloading comes before the listeners are told: one that asks for the texture at once then gets
  // fresh data.
  for (const IPtr<IUnloadable>& texture : Unloadables(_textures, folder)) texture->unload();
  for (const IPtr<ITextureCacheEvents>& target :
       EventTargets<ITextureCacheEvents>(static_cast<ITextureCache*>(this))) {
    target->textureChanged(folder);
  }
}

// Searches by object, not by key, because the caller knows just the texture. One that is not in
// the cache is ignored.
void CTextureCache::remove(ITexture* texture) {
  const auto it = std::find_if(_textures.begin(), _textures.end(),
                               [&](const auto& item) { return item.second.texture == texture; });
  if (it == _textures.end()) return;
  DisconnectEvents(texture, static_cast<IChangeEvents*>(this));
  _textures.erase(it);
  if (_locked) {
    std::erase_if(*_locked, [&](const IPtr<ITexture>& held) { return held.get() == texture; });
  }
}

PDIB CTextureCache::processImage(PDIB image) {
  // Without a hook the same image comes back, so loadPixels can treat ownership alike in both
  // cases.
  return _processImage ? _processImage->processImage(image) : image;
}

void CTextureCache::changed(IInterface* sender, std::uint32_t /*flags*/) {
  const IPtr<ITexture> texture = query<ITexture>(sender);
  if (!texture) return;
  // Listeners get the full name of the one texture here, but a folder or an empty name from
  // refresh; they have to handle these forms.
  const std::string name = texture->getName();
  for (const IPtr<ITextureCacheEvents>& target :
       EventTargets<ITextureCacheEvents>(static_cast<ITextureCache*>(this))) {
    target->textureChanged(name);
  }
}

IPtr<ITexture> DefaultTexture;
IPtr<ITexture> ErrorTexture;
IPtr<ITexture> WhiteTexture;

ITextureCache* texture_cache() {
  // Made on first use. The destructor clears TheCache, so a call after the cache has been
  // destroyed makes a new one.
  if (!TheCache) {
    TheCache = make<CTextureCache>();
    CacheHolder() = static_cast<ITextureCache*>(TheCache);
  }
  return TheCache;
}

ITextureCache* GetTextureCache() {
  return texture_cache();
}

void ReleaseTextureCache() {
  // The built-in textures are held by globals and are let go before the cache.
  DefaultTexture = nullptr;
  ErrorTexture = nullptr;
  WhiteTexture = nullptr;
  CacheHolder() = nullptr;
}

// Functions of the textures.

IPtr<ITexture> ResolveTextureName(std::string& name, ITexture* fallback) {
  // No name means the caller's fallback, whereas a name that cannot be found gives ErrorTexture,
  // so a missing file can be told from no texture. ErrorTexture is nil until the built-in textures
  // are loaded.
  if (name.empty()) return IPtr<ITexture>(fallback);
  if (IPtr<ITexture> texture = texture_cache()->getTexture(name)) return texture;
  return ErrorTexture;
}

IPtr<ITexture> ResolveTextureField(std::string& utf8Field, ITexture* fallback) {
  return ResolveTextureName(utf8Field, fallback);
}

void ApplyTextureGlass(bool& flag, ITexture* texture) {
  if (!texture) return;
  const std::int32_t glass = texture->getTransparent();
  // Other values than 0 and 1 leave the flag as the caller had it.
  if (glass == 0 || glass == 1) flag = glass == 1;
}

// Turns failures into nil for callers that just try a file. The texture is not entered in the
// cache and the name is not confined to the materials folder.
IPtr<ITexture> LoadFileTexture(const std::string& fileName) {
  try {
    return NewFileTexture(fileName);
  } catch (const std::exception&) {
    return nullptr;
  }
}

namespace {

struct TBuiltin {
  const char* name;
  IPtr<ITexture>* texture;
};

// Holds the addresses of the globals, so both loaders below fill the same three textures by name.
constexpr TBuiltin Builtins[] = {
    {"default", &DefaultTexture}, {"error", &ErrorTexture}, {"white", &WhiteTexture}};

}  // namespace

void LoadBuiltinTexturesFromResources() {
  for (const TBuiltin& builtin : Builtins) {
    try {
      *builtin.texture = NewResourceTexture(builtin.name);
    } catch (const ENoTexture&) {
      // Keeps what it had.
    }
  }
}

// Files in the program folder replace what the globals hold, so this has to run after
// LoadBuiltinTexturesFromResources for the files to win. A texture without a file keeps its value.
void LoadBuiltinTexturesFromFiles() {
  for (const TBuiltin& builtin : Builtins) {
    // The first extension that loads wins: default.BMP is taken before default.JPG.
    for (const char* extension : {".BMP", ".JPG", ".JPEG"}) {
      if (IPtr<ITexture> texture = LoadFileTexture(program_folder() + builtin.name + extension)) {
        *builtin.texture = std::move(texture);
        break;
      }
    }
  }
}

namespace {

// The keys and values of section, in their order.
std::vector<std::pair<std::string, std::string>> SectionValues(IINI* ini, const std::string& section) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const std::string& key : ini->readSection(section)) {
    values.emplace_back(key, ini->readString(section, key, std::string()));
  }
  return values;
}

// A source without a normal map is no error, and a map already at the target then stays.
void CarryNormalMap(const std::string& source, const std::string& target, bool move) {
  const std::optional<std::string> from = ResolveStoredPath(source + std::string(NormalMapSuffix));
  if (!from) return;
  const std::string to = StoredPathForWriting(target + std::string(NormalMapSuffix));
  std::error_code ec;
  if (move) {
    std::filesystem::rename(*from, to, ec);
  } else {
    std::filesystem::copy_file(*from, to, std::filesystem::copy_options::overwrite_existing, ec);
  }
  // Both folders are reported before the error is raised, so that the stored view of them is
  // renewed even after a failure.
  StoredFolderChanged(FolderOf(*from));
  StoredFolderChanged(FolderOf(to));
  if (ec) {
    throw ETextureSettingsError("Cannot carry the normal map \"" + *from + "\" to \"" + to +
                                "\": " + ec.message());
  }
}

// Copies or moves the section of textures.ini named after the source, then its normal map. The
// steps are separate: when a later one throws, the earlier ones are already on disk.
void CarryTextureData(const std::string& source, const std::string& target, bool move) {
  const std::string sourceSection = texture_ini_section(source);
  std::vector<std::pair<std::string, std::string>> values;
  {
    // The block ends this writer before the target's is opened. Source and target may lie in one
    // folder and so share one file; the second writer then starts from the file without the erased
    // section.
    TSettingsWriter from(FolderOf(source));
    values = SectionValues(from.get(), sourceSection);
    if (move && !values.empty()) {
      from->eraseSection(sourceSection);
      from.save();
    }
  }
  // A source without settings leaves the target's settings file untouched.
  if (!values.empty()) {
    TSettingsWriter to(FolderOf(target));
    const std::string targetSection = texture_ini_section(target);
    for (const auto& [key, value] : values) to->writeString(targetSection, key, value);
    to.save();
  }
  CarryNormalMap(source, target, move);
}

}  // namespace

void CopyTextureData(const std::string& source, const std::string& target) {
  CarryTextureData(source, target, false);
}

void MoveTextureData(const std::string& source, const std::string& target) {
  CarryTextureData(source, target, true);
}

void DeleteTextureData(const std::string& file) {
  const std::string section = texture_ini_section(file);
  TSettingsWriter ini(FolderOf(file));
  // The file is rewritten only when the section holds something.
  if (!ini->readSection(section).empty()) {
    ini->eraseSection(section);
    ini.save();
  }
  if (const std::optional<std::string> normalMap = ResolveStoredPath(file + std::string(NormalMapSuffix))) {
    std::error_code ec;
    std::filesystem::remove(*normalMap, ec);
    StoredFolderChanged(FolderOf(*normalMap));
    // Raised when the normal map is still there; the settings have been deleted by then.
    if (ec)
      throw ETextureSettingsError("Cannot delete the normal map \"" + *normalMap + "\": " + ec.message());
  }
}

// Takes the prefix first. An empty prefix fits any text.
bool StartsWithText(const std::string& prefix, const std::string& text) {
  return AnsiFoldCase(text).starts_with(AnsiFoldCase(prefix));
}

bool TextureIsInFolder(const std::string& folder, ITexture* texture) {
  return texture && StartsWithText(folder, texture->getName());
}

std::string texture_ini_section(const std::string& fileName) {
  // Brackets would break the section heading of an INI file. "a|b[1].bmp" becomes
  // "a||b|<|1|>|.bmp". The bars are doubled first, as a later pass would also double those that
  // the brackets bring in.
  return ReplaceAll(ReplaceAll(ReplaceAll(NameOf(fileName), "|", "||"), "[", "|<|"), "]", "|>|");
}

// The present values serve as defaults, so a missing key changes nothing and several sections can
// be read over each other.
void read_texture_section(IINI* ini, TTextureData& d, const std::string& section) {
  d.tdXSize = ini->readInteger(section, "xmm", d.tdXSize);
  d.tdYSize = ini->readInteger(section, "ymm", d.tdYSize);
  d.tdThickness = ini->readInteger(section, "thickness", d.tdThickness);
  d.tdPriceID = ini->readInteger(section, "priceID", d.tdPriceID);
  d.tdReplaceAll = ini->readBool(section, "expand", d.tdReplaceAll);
  d.tdTransparent = ini->readInteger(section, "glass", d.tdTransparent);
  d.tdBorder = ini->readInteger(section, "border", d.tdBorder);
  d.tdBorderColor = ini->readInteger(section, "bordercolor", d.tdBorderColor);
  d.tdMaterial = read_material_info(ini, section, d.tdMaterial);
  d.tdUNormalScale = ReadIniSingle(ini, section, "normalmap.orientation.u", d.tdUNormalScale);
  d.tdVNormalScale = ReadIniSingle(ini, section, "normalmap.orientation.v", d.tdVNormalScale);
}

// Adds the section to what data already holds, while load_texture_data replaces data as a whole.
void read_section(TTextureData& data, const std::string& folder, const std::string& section) {
  ReadSectionFrom(SettingsFiles(folder), data, section);
}

void load_texture_data(TTextureData& data, const std::string& folder) {
  data = FolderDefaults(folder, SettingsFiles(folder));
}

// Rewrites one section of textures.ini so that it holds just the differences from defaults. Throws
// ETextureSettingsError when the file cannot be written.
void save_texture_data(const TTextureData& data, const std::string& folder, const std::string& section,
                       const TTextureData& defaults) {
  const std::string target = StoredPathForWriting(folder + std::string(SettingsFileName));
  RequireFileOrNothing(target);
  if (const std::optional<std::string> shipped =
          ResolveStoredPath(folder + std::string(DefaultSettingsFileName))) {
    try {
      // The shipped settings are merged in before the writer opens the file; a writer opened
      // earlier would not hold the merged values and would save without them.
      merge_ini_file(*shipped, target);
    } catch (const std::exception& e) {
      RaiseSettingsError(target, e);
    }
    TSettingsWriter::Written(*shipped);
    TSettingsWriter::Written(target);
  }
  TSettingsWriter ini(folder);
  // Erased first, so that a value set back to its default disappears from the file, as do the
  // older material keys.
  ini->eraseSection(section);
  const auto integer = [&](const char* key, std::int32_t TTextureData::*field) {
    // With a default of 1000 and a value of 1000 no key is written, and a later change of the
    // folder's default reaches this texture too.
    if (data.*field != defaults.*field) ini->writeInteger(section, key, data.*field);
  };
  integer("xmm", &TTextureData::tdXSize);
  integer("ymm", &TTextureData::tdYSize);
  integer("thickness", &TTextureData::tdThickness);
  integer("priceID", &TTextureData::tdPriceID);
  if (data.tdReplaceAll != defaults.tdReplaceAll) ini->writeBool(section, "expand", data.tdReplaceAll);
  integer("glass", &TTextureData::tdTransparent);
  integer("border", &TTextureData::tdBorder);
  integer("bordercolor", &TTextureData::tdBorderColor);
  // The material is the exception: one differing value writes all sixteen, and from then on the
  // folder's material defaults no longer reach this texture.
  if (!SameMaterialInfo(data.tdMaterial, defaults.tdMaterial))
    write_material_info(data.tdMaterial, ini.get(), section);
  if (data.tdUNormalScale != defaults.tdUNormalScale) {
    ini->writeFloat(section, "normalmap.orientation.u", data.tdUNormalScale);
  }
  if (data.tdVNormalScale != defaults.tdVNormalScale) {
    ini->writeFloat(section, "normalmap.orientation.v", data.tdVNormalScale);
  }
  // Nothing of the new section is on disk before this call.
  ini.save();
}

}  // namespace quorix
