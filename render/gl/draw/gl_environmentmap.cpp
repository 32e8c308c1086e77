/*
 * Turns an environment name into an OpenGL cube map and keeps the latest one. A request that
 * misses the cache goes from name to base path, then to six resolved file paths, decoded images
 * and a size check, and only then to texture uploads. Bad names and unreadable files end in a null
 * map instead of an exception. The cache is file-wide state without locking, and creating or
 * dropping a map needs a current GL context.
 */
#include "render/gl/draw/gl_environmentmap.h"

#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "core/base/exception_log.h"
#include "core/config/paths.h"
#include "core/raster/dib_files.h"
#include "core/stream/streamfactory.h"
#include "platform/gl/gl_platform.h"
#include "render/gl/platform/gl_mipmaps.h"
#include "render/gl/platform/gl_scopes.h"

namespace quorix {

namespace {

// Ties a file suffix to the cube face it fills, so the reading order can differ from the face
// order used to index the images.
struct TFaceFile {
  std::string_view suffix;
  TCubeFace face;
};

// The files in the order they are read; the Y files are swapped to match how they are drawn.
constexpr std::array<TFaceFile, 6> FaceFiles{{
    {".posx", TCubeFace::positiveX},
    {".negx", TCubeFace::negativeX},
    {".negy", TCubeFace::positiveY},
    {".posy", TCubeFace::negativeY},
    {".posz", TCubeFace::positiveZ},
    {".negz", TCubeFace::negativeZ},
}};

// A missing or undecodable file gives null, which the caller tests for.
TDIBHolder LoadFaceImage(const std::string& path) {
  try {
    const std::unique_ptr<TStream> stream = CStreamFactory::open_stream(path, TStreamKind::skTextures);
    return LoadDIBFromStream(*stream, TDIBFileKind::dfkDetect);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The faces must be square and of one size: each is uploaded at its own size and pixel layout.
bool FacesFit(const TCubeFaceImages& images) {
  // Reads the images without null tests, so all six must have been loaded before this is called.
  const std::int32_t size = images[0]->dibWidth;
  for (const TDIBHolder& image : images) {
    if (image->dibWidth != size || image->dibHeight != size || size <= 0) return false;
    if (image->dibByteCount < 1 || image->dibByteCount > 4) return false;
  }
  return true;
}

// The name is remembered even when no map came of it, so a null map beside a non-empty name means
// that the last request failed.
IPtr<ISizedBindableResource> gEnvironmentMap;
std::string gEnvironmentName;
bool gFinalizerAdded = false;

void LogRejectedName(const std::string& name) {
  if (!ExceptionLogging()) return;
  // NUL characters are replaced in a copy so that the logged name stays whole and readable.
  std::string shown = name;
  for (char& c : shown)
    if (c == '\0') c = '?';
  AppendExceptionLog("The environment map \"" + shown +
                     "\" lies outside the environments folder; it is not loaded.");
}

}  // namespace

// Relies on GL numbering its six face targets consecutively in the order of TCubeFace: negativeY
// is 3, and the positive-X target plus 3 is the negative-Y target. Reordering the enum would send
// images to the wrong faces.
GLenum CubeFaceTarget(TCubeFace face) {
  return GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face);
}

CCubeMap::CCubeMap(std::int32_t size) : CSizedBindableResource(size, size) {
  glGenTextures(1, &_id);
}

CCubeMap::~CCubeMap() {
  glDeleteTextures(1, &_id);
}

void CCubeMap::loadFace(TCubeFace face, const TDIB& dib, GLint internalFormat) {
  const std::int32_t bytes = RequireTextureDIB(dib);
  if (dib.dibWidth != _width || dib.dibHeight != _height)
    throw EInvalidGraphic("A cube map face must have the size of the map");
  TBindScope bound(*this);
  TDIBPixelStoreScope store;
  glTexImage2D(CubeFaceTarget(face), 0, internalFormat, _width, _height, 0, TextureDataFormat(bytes),
               GL_UNSIGNED_BYTE, dib.dibData);
  // GL's default minifying filter expects mipmaps. Only level 0 is loaded, so without this setting
  // the texture would be incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void CCubeMap::doBind() {
  glBindTexture(GL_TEXTURE_CUBE_MAP, _id);
}

void CCubeMap::doUnbind() {
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

std::optional<TCubeFaceImages> LoadCubeMapFaces(const std::string& basePath) {
  std::array<std::string, 6> paths;
  // All six paths are resolved and checked against the folder before any file is opened. The check
  // comes after resolving, so it applies to the path that will really be read.
  for (std::size_t i = 0; i < FaceFiles.size(); ++i) {
    std::optional<std::string> path = ResolveStoredPath(basePath + std::string(FaceFiles[i].suffix));
    if (!path || !LiesInsideRealFolder(EnvironmentsFolder, *path)) return std::nullopt;
    paths[i] = std::move(*path);
  }
  TCubeFaceImages faces;
  for (std::size_t i = 0; i < FaceFiles.size(); ++i) {
    TDIBHolder& face = faces[static_cast<std::size_t>(FaceFiles[i].face)];
    face = LoadFaceImage(paths[i]);
    if (!face) return std::nullopt;
  }
  if (!FacesFit(faces)) return std::nullopt;
  return faces;
}

IPtr<ISizedBindableResource> LoadCubeMapFiles(const std::string& basePath) {
  const std::optional<TCubeFaceImages> faces = LoadCubeMapFaces(basePath);
  if (!faces) return nullptr;
  IPtr<CCubeMap> map(make<CCubeMap>((*faces)[0]->dibWidth));
  // One internal format serves every face, so that the map is complete: that of the last file read.
  const TDIB& last = *(*faces)[static_cast<std::size_t>(FaceFiles.back().face)];
  const GLint internalFormat = TextureInternalFormat(last.dibByteCount);
  for (std::size_t i = 0; i < faces->size(); ++i)
    map->loadFace(static_cast<TCubeFace>(i), *(*faces)[i], internalFormat);
  return map;
}

std::optional<std::string> EnvironmentBasePath(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  // Turns away "C:maps" as well as "C:/maps", since a drive prefix alone already leads elsewhere.
  // The cast is needed because isalpha is undefined for negative char values.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    return std::nullopt;
  return ConfinedPath(EnvironmentsFolder, name);
}

IPtr<ISizedBindableResource> GetEnvironmentMap(const std::string& name) {
  if (gEnvironmentMap && gEnvironmentName == name) return gEnvironmentMap;
  const std::optional<std::string> base = EnvironmentBasePath(name);
  // A rejected name is logged once, not on every frame that asks for it again.
  if (!base && !name.empty() && gEnvironmentName != name) LogRejectedName(name);
  if (!gFinalizerAdded) {
    // Set once and never cleared, so the release function is registered a single time however
    // often the map changes.
    gFinalizerAdded = true;
    AddOpenGLFinalizer(ReleaseEnvironmentMap);
  }
  // The name is stored only after loading has returned; if an upload throws, the previous map and
  // its name still belong together.
  gEnvironmentMap = base ? LoadCubeMapFiles(*base) : nullptr;
  gEnvironmentName = name;
  return gEnvironmentMap;
}

// Other holders of the map keep its texture alive; it is deleted with the last reference. Clearing
// the name as well makes the next request start afresh.
void ReleaseEnvironmentMap() {
  gEnvironmentMap = nullptr;
  gEnvironmentName.clear();
}

}  // namespace quorix
