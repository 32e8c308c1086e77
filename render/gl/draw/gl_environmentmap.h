// Environment cube maps: six image files beside each other in the environments folder, one per
// face, kept for the last environment name asked for.
#pragma once

#include <QtGui/qopengl.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/raster/graphics_dibs.h"
#include "render/gl/platform/gl_bindable.h"

namespace quorix {

enum class TCubeFace { positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ };

GLenum CubeFaceTarget(TCubeFace face);

// A cube-map texture with square faces of one size; the name is made with the object and deleted
// with it.
class CCubeMap final : public CSizedBindableResource {
 public:
  explicit CCubeMap(std::int32_t size);
  ~CCubeMap() override;

  // Level 0 of the face from a bitmap of the map's size (1 to 4 bytes per pixel), stored as
  // internalFormat, with linear filters.
  void loadFace(TCubeFace face, const TDIB& dib, GLint internalFormat);

 protected:
  void doBind() override;
  void doUnbind() override;
};

using TCubeFaceImages = std::array<TDIBHolder, 6>;

// The six face images of base in the order of TCubeFace, read and checked as LoadCubeMapFiles
// describes, before anything is uploaded; none where it gives none.
std::optional<TCubeFaceImages> LoadCubeMapFaces(const std::string& basePath);

// The cube map of the six files base + ".posx", ".negx", ".negy", ".posy", ".posz", ".negz"
// (names resolved ignoring case). The ".negy" image fills the positive-Y face and the ".posy"
// image the negative-Y face, as the files are drawn. None when a file is missing or unreadable, or
// when the faces are not all square and of one size.
IPtr<ISizedBindableResource> LoadCubeMapFiles(const std::string& basePath);

// The base path of an environment name inside the environments folder: "\" read as "/", "." and
// empty names dropped, ".." applied. None for a name that is empty, absolute, names a drive, holds
// a NUL or would leave the folder: environment names come with projects.
std::optional<std::string> EnvironmentBasePath(const std::string& name);

// The cube map of the environment name; the map is made again only when the name differs from the
// one cached. A name without a map is looked for again on every request.
IPtr<ISizedBindableResource> GetEnvironmentMap(const std::string& name);
// Drops the cached map; call it at shut-down with the renderer's context current.
void ReleaseEnvironmentMap();

}  // namespace quorix
