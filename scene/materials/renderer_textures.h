// Textures: the shared object behind one material name, with its settings from the folder's
// "textures.ini" and its two images (diffuse map and normal map), whose pixels are loaded on
// demand and freed again. Textures of image files are made and shared by the process's texture
// cache, which confines every name to the materials folder; the three built-in textures come from
// the program's own pictures.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/base/byte_stream.h"
#include "core/base/exceptions.h"
#include "core/base/interfaced_objects.h"
#include "core/base/update.h"
#include "core/geometry/math_vector.h"
#include "core/raster/graphics_dibs.h"
#include "scene/materials/pimp_structure_material.h"
#include "scene/materials/renderer_material.h"

namespace quorix {

// No texture or image can be made for a name. Silent: the caller turns it into "no texture".
class ENoTexture : public EAbort {
 public:
  ENoTexture() : EAbort("") {}
};

// Saving a folder's texture settings failed; the settings stay in memory.
class ETextureSettingsError : public Exception {
 public:
  using Exception::Exception;
};

// The settings of one texture; sizes in millimetres.
struct TTextureData {
  std::int32_t tdXSize = 0;  // 0 fits the image to the surface
  std::int32_t tdYSize = 0;
  std::int32_t tdThickness = 0;
  std::int32_t tdPriceID = -1;  // price category, -1 for none
  bool tdReplaceAll = false;
  std::int32_t tdTransparent = 2;  // 0 opaque, 1 transparent, 2 the part's own flag
  std::int32_t tdBorder = 0;       // frame around the image
  std::int32_t tdBorderColor = 0x808080;
  TMaterialInfo tdMaterial;
  float tdUNormalScale = 1;
  float tdVNormalScale = 1;
};

inline constexpr TTextureData DefaultTextureData{};

enum TNTextureImageKind : std::uint8_t { textureDiffuseMap, textureNormalMap };

// The pixels of a texture image, kept loaded for as long as the wrapper lives.
struct IDIB : virtual IInterface {
  static constexpr TGUID iid = "{C44538B9-3989-45DC-AFEA-9C329A56C3FB}"_guid;
  // Nil once the image is gone.
  virtual PDIB getDIB() = 0;
};

// An image of a texture as plug-ins see it.
struct INTextureImage : virtual IInterface {
  static constexpr TGUID iid = "{0A96960B-F89F-49DF-8D80-6F017253A6A0}"_guid;
  virtual std::string getName() = 0;
  virtual TBGRA getColor() = 0;
  virtual std::int32_t getWidth() = 0;
  virtual std::int32_t getHeight() = 0;
  virtual std::int32_t getBorderPixelsX() = 0;
  virtual std::int32_t getBorderPixelsY() = 0;
};

struct ITextureImage : virtual INTextureImage {
  static constexpr TGUID iid = "{3D70E6F1-9D22-4189-8098-9714F8ACE2D3}"_guid;
  // Made on the first request, which loads the pixels.
  virtual IPtr<IDIB> getDIB() = 0;
  // Alpha below 255 somewhere.
  virtual bool getTransparent() = 0;
  // Pixels per metre; 0 when the texture has no size on that axis.
  virtual std::int32_t getResolutionX() = 0;
  virtual std::int32_t getResolutionY() = 0;
  virtual IPtr<IInterface> getMipmaps() = 0;
  virtual bool hasMipmaps() = 0;
  virtual void setMipmaps(IInterface* mipmaps) = 0;
};

// A texture as plug-ins see it. Every reading operation loads the settings first; a setting that
// changes a value sends the texture's change.
struct INTexture : virtual IInterface {
  static constexpr TGUID iid = "{EAE571D5-1FF3-45E6-A346-65DD40A792A6}"_guid;
  virtual IPtr<INMaterial> getNMaterial() = 0;
  virtual std::string getName() = 0;
  virtual IPtr<ITextureImage> getImage(TNTextureImageKind kind) = 0;
  virtual std::int32_t getXSize() = 0;
  virtual std::int32_t getYSize() = 0;
  virtual std::int32_t getThickness() = 0;
  virtual std::int32_t getPriceID() = 0;
  virtual bool getReplaceAll() = 0;
  virtual std::int32_t getTransparent() = 0;
  virtual std::int32_t getBorder() = 0;
  virtual std::int32_t getBorderColor() = 0;
  virtual float getUNormalScale() = 0;
  virtual float getVNormalScale() = 0;
  virtual void setXSize(std::int32_t value) = 0;
  virtual void setYSize(std::int32_t value) = 0;
  virtual void setThickness(std::int32_t value) = 0;
  virtual void setPriceID(std::int32_t value) = 0;
  virtual void setReplaceAll(bool value) = 0;
  virtual void setTransparent(std::int32_t value) = 0;
  virtual void setBorder(std::int32_t value) = 0;
  virtual void setBorderColor(std::int32_t value) = 0;
  virtual void changed() = 0;
  // In plug-in units (metres).
  virtual float2 getSize() = 0;
  virtual float2 getBorderSize() = 0;
  // The size with one border width added on each axis.
  virtual float2 getOuterSize() = 0;
  virtual void setSize(const float2& size) = 0;
  // Only x is used.
  virtual void setBorderSize(const float2& size) = 0;
  virtual TMaterialInfo getMaterial() = 0;
};

struct ITexture : virtual INTexture {
  static constexpr TGUID iid = "{9465337C-2310-4B5D-A476-2C54043693FE}"_guid;
  virtual void setMaterial(const TMaterialInfo& info) = 0;
};

// A texture whose pixels and settings can be dropped and read again on next use.
struct IUnloadable : virtual IInterface {
  static constexpr TGUID iid = "{65CFFD07-DF4C-4BFA-90CA-448A92D5FDA8}"_guid;
  virtual void unload() = 0;
};

// Asked once when no texture can be made for a name.
struct ITextureSubstitute : virtual IInterface {
  static constexpr TGUID iid = "{38F409D4-BE56-4937-B387-A463B5CCFD76}"_guid;
  // True: try again with the name as it now stands.
  virtual bool substitute(std::string& name) = 0;
  virtual void resetChoices() = 0;
};

// May replace every image a texture loads; returns the image to use (the one given or a new one,
// in which case it frees the one given).
struct ITextureProcessImage : virtual IInterface {
  static constexpr TGUID iid = "{366AE01D-314B-4826-B060-8E9CA31CED6B}"_guid;
  virtual PDIB processImage(PDIB image) = 0;
};

// Heard by the listeners of this interface: the settings of a texture (its name) or of a folder
// (a refresh) changed.
struct ITextureCacheEvents : virtual IInterface {
  static constexpr TGUID iid = "{9CB5BC45-22B8-43A8-AC8F-3DB2D869D877}"_guid;
  virtual void textureChanged(const std::string& name) = 0;
};

struct ITextureCache : virtual IInterface {
  static constexpr TGUID iid = "{7210D078-4A53-44CF-B54D-B2523795FFD4}"_guid;
  // The texture of a material name, full or relative to the materials folder; nil when there is
  // none, also for a name that leaves the materials folder. The substitute may change name.
  virtual IPtr<ITexture> getTexture(std::string& name) = 0;
  virtual std::int32_t getCount() = 0;
  virtual IPtr<ITextureSubstitute> getSubstitute() = 0;
  virtual IPtr<ITextureProcessImage> getProcessImage() = 0;
  virtual void refreshAll() = 0;
  // Installs the hook and lets it forget its remembered answers.
  virtual void setSubstitute(ITextureSubstitute* substitute) = 0;
  virtual void setProcessImage(ITextureProcessImage* processImage) = 0;
  // Keeps every cached texture alive until the matching unlock.
  virtual void lock() = 0;
  // Every unlock unloads the file textures and resets the statistics' peaks.
  virtual void unlock() = 0;
  // Unloads the textures whose names begin with folder (ignoring case; all for an empty folder),
  // then tells the listeners.
  virtual void refresh(const std::string& folder) = 0;
  virtual void remove(ITexture* texture) = 0;
  virtual PDIB processImage(PDIB image) = 0;
};

class CTexture;
class CDIB;

// One image of a texture; its lifetime follows the texture (its controller).
class CTextureImage final : public Implements<TSafeContainedObject, ITextureImage> {
 public:
  CTextureImage(CTexture* texture, TNTextureImageKind kind, std::string name);
  ~CTextureImage() override;

  std::string getName() override;
  TBGRA getColor() override;
  std::int32_t getWidth() override;
  std::int32_t getHeight() override;
  std::int32_t getBorderPixelsX() override;
  std::int32_t getBorderPixelsY() override;
  IPtr<IDIB> getDIB() override;
  bool getTransparent() override;
  std::int32_t getResolutionX() override;
  std::int32_t getResolutionY() override;
  IPtr<IInterface> getMipmaps() override;
  bool hasMipmaps() override;
  void setMipmaps(IInterface* mipmaps) override;

  // A holder of the image keeps the image and its texture alive; the texture holds the image
  // through its own IInterface, so dropping the images leaves those still held working.
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;

 private:
  friend class CDIB;

  void loadPixels();
  // The first release after loading keeps the pixels; later ones, or a forced one, free them.
  void releasePixels(bool force);
  void measure();

  CTexture* _texture;
  std::string _name;
  TNTextureImageKind _kind;
  PDIB _image = nullptr;
  IPtr<IInterface> _mipmaps;
  CDIB* _leash = nullptr;
  std::int32_t _width = 0;
  std::int32_t _height = 0;
  TBGRA _color;
  bool _transparent = false;
  std::int32_t _size = 0;  // what the mip-maps are counted with; the renderer does not say
  bool _data_ok = false;
  bool _invalid = false;
  bool _has_mipmaps = false;
  std::int32_t _counter = 2;
};

// The IDIB wrapper of an image: its last release lets the image free its pixels.
class CDIB final : public Implements<TSafeInterfacedObject, IDIB> {
 public:
  explicit CDIB(CTextureImage* owner);
  ~CDIB() override;

  PDIB getDIB() override;

 private:
  friend class CTextureImage;

  CTextureImage* _owner;
};

// The base of the textures. Made through NewFileTexture and NewResourceTexture, which load the
// settings once the object is complete.
class CTexture : public Implements<TSafeInterfacedObject, INTexture, ITexture> {
 public:
  ~CTexture() override;

  IPtr<INMaterial> getNMaterial() override;
  std::string getName() override;
  IPtr<ITextureImage> getImage(TNTextureImageKind kind) override;
  std::int32_t getXSize() override;
  std::int32_t getYSize() override;
  std::int32_t getThickness() override;
  std::int32_t getPriceID() override;
  bool getReplaceAll() override;
  std::int32_t getTransparent() override;
  std::int32_t getBorder() override;
  std::int32_t getBorderColor() override;
  float getUNormalScale() override;
  float getVNormalScale() override;
  void setXSize(std::int32_t value) override;
  void setYSize(std::int32_t value) override;
  void setThickness(std::int32_t value) override;
  void setPriceID(std::int32_t value) override;
  void setReplaceAll(bool value) override;
  void setTransparent(std::int32_t value) override;
  void setBorder(std::int32_t value) override;
  void setBorderColor(std::int32_t value) override;
  void changed() override;
  float2 getSize() override;
  float2 getBorderSize() override;
  float2 getOuterSize() override;
  void setSize(const float2& size) override;
  void setBorderSize(const float2& size) override;
  TMaterialInfo getMaterial() override;
  void setMaterial(const TMaterialInfo& info) override;

  // True when this call put the defaults in place (the settings were not loaded).
  virtual bool ensureData();
  virtual std::string getImageName(TNTextureImageKind kind) = 0;
  // A stream of the image, owned by the caller; raises when there is none.
  virtual std::unique_ptr<TStream> openImage(TNTextureImageKind kind) = 0;

 protected:
  explicit CTexture(std::string name);

  void beforeLastRelease() override;
  bool getInterface(const TGUID& iid, void** obj) override;
  void dropImages();

  template <class T>
  void store(T TTextureData::*field, T value);

  IPtr<IInterface> _update_lock;
  std::string _name;
  std::array<IPtr<IInterface>, 2> _images;  // the images' own faces
  TTextureData _data;
  bool _imagesLoaded = false;
  bool _dataLoaded = false;

 private:
  CTextureImage* image(TNTextureImageKind kind) const;
};

// The texture of an image file; its settings live in the folder's "textures.ini" and every
// change of them is written there at once (at the end of an update bracket inside one).
class CFileTexture final : public Implements<CTexture, IChangeEvents, IUnloadable> {
 public:
  // Raises ENoTexture when the file does not exist.
  explicit CFileTexture(const std::string& fileName);

  bool ensureData() override;
  std::string getImageName(TNTextureImageKind kind) override;
  std::unique_ptr<TStream> openImage(TNTextureImageKind kind) override;
  void unload() override;
  void changed(IInterface* sender, std::uint32_t flags) override;
  using CTexture::changed;
};

// A built-in texture from the program's own pictures; it has no normal map and reports the
// default settings.
class CResourceTexture final : public CTexture {
 public:
  // Raises ENoTexture when the program has no picture of that name.
  explicit CResourceTexture(const std::string& resourceName);

  std::string getImageName(TNTextureImageKind kind) override;
  std::unique_ptr<TStream> openImage(TNTextureImageKind kind) override;
};

// A new texture of an image file, outside the cache; raises ENoTexture when there is no such file.
IPtr<ITexture> NewFileTexture(const std::string& fileName);
IPtr<ITexture> NewResourceTexture(const std::string& resourceName);

// The process's cache of file textures, keyed by the case fold of their full names.
class CTextureCache final : public Implements<TSafeInterfacedObject, IChangeEvents, ITextureCache> {
 public:
  ~CTextureCache() override;

  IPtr<ITexture> getTexture(std::string& name) override;
  std::int32_t getCount() override;
  IPtr<ITextureSubstitute> getSubstitute() override;
  IPtr<ITextureProcessImage> getProcessImage() override;
  void refreshAll() override;
  void setSubstitute(ITextureSubstitute* substitute) override;
  void setProcessImage(ITextureProcessImage* processImage) override;
  void lock() override;
  void unlock() override;
  void refresh(const std::string& folder) override;
  void remove(ITexture* texture) override;
  PDIB processImage(PDIB image) override;
  void changed(IInterface* sender, std::uint32_t flags) override;

 private:
  struct TEntry {
    std::string name;
    ITexture* texture;  // not counted: a texture leaves at its last release
  };

  IPtr<ITexture> lookup(const std::string& name);
  void add(const std::string& key, ITexture* texture);

  std::map<std::string, TEntry> _textures;  // case fold of the full name -> texture
  IPtr<ITextureSubstitute> _substitute;
  IPtr<ITextureProcessImage> _processImage;
  TSimpleLock _lock;
  std::unique_ptr<std::vector<IPtr<ITexture>>> _locked;
};

// The process's texture cache, made on first use.
ITextureCache* texture_cache();
ITextureCache* GetTextureCache();
// Releases the built-in textures and the cache (at shutdown); textures still held elsewhere
// leave it quietly.
void ReleaseTextureCache();

// The built-in textures, nil until start-up loads them.
extern IPtr<ITexture> DefaultTexture;
extern IPtr<ITexture> ErrorTexture;
extern IPtr<ITexture> WhiteTexture;

// The fallback for an empty name, else the cache's texture, else ErrorTexture.
IPtr<ITexture> ResolveTextureName(std::string& name, ITexture* fallback);
// The same for a name kept as UTF-8 bytes; the bytes take the name the substitute left.
IPtr<ITexture> ResolveTextureField(std::string& utf8Field, ITexture* fallback);
// A texture's "glass" 0 or 1 becomes the flag; 2 or no texture leaves it.
void ApplyTextureGlass(bool& flag, ITexture* texture);
// A texture of any image file, outside the cache; nil when it cannot be made.
IPtr<ITexture> LoadFileTexture(const std::string& fileName);
// The built-ins from the program's pictures "default", "error", "white"; one that is missing
// keeps the texture it had.
void LoadBuiltinTexturesFromResources();
// Then from program folder + name + ".BMP", ".JPG" or ".JPEG", the first that makes a texture.
void LoadBuiltinTexturesFromFiles();

// A texture's settings and normal map carried to another file, or removed; the image files
// themselves are the caller's. Raises ETextureSettingsError when a settings file cannot be saved.
void CopyTextureData(const std::string& source, const std::string& target);
void MoveTextureData(const std::string& source, const std::string& target);
void DeleteTextureData(const std::string& file);

// The upper-cased text begins with the upper-cased prefix.
bool StartsWithText(const std::string& prefix, const std::string& text);
bool TextureIsInFolder(const std::string& folder, ITexture* texture);

// The section of a file in its folder's "textures.ini": the name without folder, "|" as "||",
// "[" as "|<|", "]" as "|>|".
std::string texture_ini_section(const std::string& fileName);
// One section of one settings file read over data, each key with the value held so far as its
// default.
void read_texture_section(IINI* ini, TTextureData& data, const std::string& section);
// A section read over data from "textures.default.ini", then "textures.ini", of folder.
void read_section(TTextureData& data, const std::string& folder, const std::string& section);
// The folder's defaults: the built-in ones, then "defaultsize", then "default".
void load_texture_data(TTextureData& data, const std::string& folder);
// Writes what differs from defaults into section of the folder's "textures.ini", merging and
// removing "textures.default.ini" first. Raises ETextureSettingsError when saving fails.
void save_texture_data(const TTextureData& data, const std::string& folder, const std::string& section,
                       const TTextureData& defaults);

}  // namespace quorix
