// The software renderer's triangles and the scan converter that turns them into pixels. The scene
// scan fills a TTriangleList with screen-space triangles; TScanProcess rasterises the list into a
// bitmap as a chain of idle tasks: plain, coloured and textured pictures (optionally oversampled,
// shaded, transparent and outlined), the identifier map seen from a light, and the light
// accumulation of the shadow pass. The list also answers which triangles lie under a point or in a
// frame.
//
// Edges are walked in exact integer arithmetic on coordinates in 1/16 pixel; attributes are planes
// over the picture; depth is kept for one row. An oversampled picture is scanned at a multiple of
// its size and each block of oversample x oversample pixels is averaged into one pixel, with the
// edge lines drawn one block behind the scan so that their filter kernels fit the line buffer.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/base/types.h"
#include "core/config/config_intf.h"
#include "core/geometry/clip3d.h"
#include "core/raster/graphics_colors.h"
#include "core/raster/graphics_dibs.h"
#include "render/data/old_renderer_garbage.h"
#include "render/software/idle_task_queue.h"
#include "render/software/scan_buffers.h"
#include "scene/materials/renderer_textures.h"

namespace quorix {

class TEntity;

enum TTriangleFlag : std::uint8_t {
  tfTransparent,
  tfLight,  // the triangle belongs to a light
  tfSelected,
  tfCollision,
  tfTexture,  // a texture image is attached
  tfCCW,      // the expected orientation is counter-clockwise
  tfValid,    // not degenerate and facing as expected
  tfBothSide,
  tfMute,     // not pickable
  tfBlended,  // drawn half-transparent in grey
};
using TTriangleFlags = TEnumSet<TTriangleFlag, std::uint16_t>;
static_assert(sizeof(TTriangleFlags) == 2 && tfBlended < 16);

struct TTriangleVertex {
  TVector_4 point;  // screen x and y in pixels, z, w
  TVector_4 pointOrg;
  TVector_4 normal;
  bool edgeVisible = false;  // the edge from the previous vertex to this one is drawn
  bool edgeAA = false;       // and antialiased
  double shading = 1;
  double OoZ = 0;  // depth, smaller is nearer
  double OoW = 1;
  double UoW = 0, VoW = 0;  // texture coordinates in texels, times OoW
  TVector_4 shadow;         // the shadow-map coordinates s, t, r, q
  double OoD = 0;
};

struct TTriangle {
  std::uint32_t areaID = 0;  // the smooth patch; edge lines are drawn where it changes
  std::uint32_t faceID = 0;  // written into a light's identifier map
  IPtr<ITextureImage> image;
  IPtr<IDIB> image_dib;
  TBGRA color;
  std::int32_t borderWidth = 0, borderHeight = 0;  // the joint between texture tiles, in texels
  TBGRA borderColor;
  TTriangleFlags _flags;
  std::uint8_t _alpha = 0;  // 0 opaque .. 255 invisible
  std::array<TTriangleVertex, 3> vertices;
  TEntity* anOwner = nullptr;      // nil: not pickable
  std::array<double, 3> shades{};  // the diffuse factor of the current light per vertex

  bool has(TTriangleFlag flag) const { return _flags.contains(flag); }
};

// The owners of one picture numbered from 1 in order of appearance, so that the identifiers of
// their faces stay apart; no owner (walls) is 0.
class TOwnerOrdinals {
 public:
  std::uint32_t ordinal(const TEntity* owner);
  void clear() { _ordinals.clear(); }

 private:
  std::unordered_map<const TEntity*, std::uint32_t> _ordinals;
};

// The identifier of face faceIndex of an owner: 4096 faces per owner, 32 bits.
constexpr std::uint32_t MakeFaceID(std::uint32_t ownerOrdinal, std::uint32_t faceIndex) {
  return ownerOrdinal * 4096u + faceIndex;
}

// The triangles of a picture. The storage grows in blocks of 8192 and is kept from picture to
// picture until the trim thread asks for it.
class TTriangleList : public TGarbaged {
 public:
  static constexpr std::int32_t CapacityStep = 8192;

  // Count 0; the storage is released when a trim was asked for.
  void clear();
  // A new element at the end, for filling.
  TTriangle& next();
  // Drops the last element.
  void throwLast();

  std::int32_t getCount() const { return _count; }
  std::int32_t getCapacity() const { return _capacity; }
  TTriangle& operator[](std::int32_t index) { return at(index); }
  const TTriangle& operator[](std::int32_t index) const {
    return const_cast<TTriangleList*>(this)->at(index);
  }

  // The pickable triangles (not mute, with an owner) whose strict inside test at p differs from
  // invert, farthest first.
  std::unique_ptr<TTriangleList> pointCorelate(const float2& p, bool invert) const;
  // The pickable triangles for which "all three vertices, rounded to whole pixels, lie in r"
  // differs from invert; left and top inclusive, right and bottom exclusive.
  std::unique_ptr<TTriangleList> frameCorelate(const TRect& r, bool invert) const;

 private:
  void add(const TTriangle& triangle);

  TTriangle& at(std::int32_t index) {
    const auto i = static_cast<std::size_t>(index);
    return _blocks[i / CapacityStep][i % CapacityStep];
  }

  // Blocks of CapacityStep triangles: growing never moves the triangles already made.
  std::vector<std::unique_ptr<TTriangle[]>> _blocks;
  std::int32_t _count = 0;
  std::int32_t _capacity = 0;
};

// Fills a triangle from three points already in screen space. facing 0 keeps it when
// counter-clockwise, 1 when clockwise, 2 either way. The edge flags say which edges are edges of
// the face itself (edge n ends at point n); the others are diagonals of its triangulation.
void FillTriangle(TTriangle& triangle, const TPointInfo& p0, const TPointInfo& p1, const TPointInfo& p2,
                  std::int32_t facing, bool blended, bool mute, double alpha, bool glass, bool collision,
                  bool selected, bool light, ITexture* material, std::uint32_t faceIndex, std::uint32_t area,
                  TEntity* owner, std::uint32_t ownerOrdinal, bool edge0, bool edge1, bool edge2);

// The first vertex's point and the unit normal of (P2 - P1) x (P1 - P0) in screen space; false
// when the normal is degenerate.
bool TrianglePlane(const TTriangle& triangle, float3& point, float3& normal);

// The "display" settings of the scan converter.
struct TScanSettings {
  std::int32_t oversampleColors = 4;
  std::int32_t oversampleTextures = 4;
  std::int32_t oversampleShadows = 3;
  std::int32_t subsampleColors = 4;
  std::int32_t subsampleTextures = 2;
  std::int32_t subsampleShadows = 2;
  bool alphaBuffer = true;
  bool txtMagFilter = true;    // bilinear texture filtering
  bool triangulation = false;  // diagonals added by triangulation keep their end point's visibility
  bool borderAlign = false;
  bool borderVibrant = true;
  std::int32_t lightAmbient = 10;
};

extern TScanSettings ScanSettings;
void RegisterScanTriangleSettings(IConfiguration* configuration);

// smLines is kept for its place in the order; a scan in it draws nothing.
enum TScanMode : std::uint8_t { smLines, smWhite, smColors, smTextures, smShadowMap, smShadows };

struct TTriangleInfo;
struct TActiveTriangle;
struct TFlatEdge;
struct TPlane;

// Scans a triangle list into a bitmap. Colour modes draw into 3- or 4-byte bitmaps, the identifier
// map is 4 bytes per pixel and the light accumulation three 16-bit channels per pixel.
class TScanProcess : public TIdleProcess {
 public:
  explicit TScanProcess(TNotifyEvent onFinished = nullptr);
  ~TScanProcess() override;

  // Starts a scan; a running one ends first. Raises EInvalidGraphic for a bitmap whose pixel size
  // does not suit the mode.
  void Scan(TTriangleList* triangles, const std::vector<float3>* points, TDIB* dib, TDIB* shadowDIB,
            TDIB* lightDIB, bool idle, TScanMode scanMode, bool perspective, bool drawLines, bool transparent,
            bool shaded, bool overSample);
  bool Working() const { return _running; }
  // Frees the scan's buffers and removes its task.
  void stop() override;

  std::int32_t getShadowRadius() const { return _shadowRadius; }
  void setShadowRadius(std::int32_t radius) { _shadowRadius = radius; }
  std::uint8_t getLightStrength() const { return _lightStrength; }
  void setLightStrength(std::uint8_t strength) { _lightStrength = strength; }
  // A GDI colour ($BBGGRR).
  std::uint32_t getLineColor() const;
  void setLineColor(std::uint32_t color);
  double getLineFilterMul() const { return _lineFilterMul; }
  void setLineFilterMul(double mul) { _lineFilterMul = mul; }
  double getLineFilterExp() const { return _lineFilterExp; }
  void setLineFilterExp(double exp) { _lineFilterExp = exp; }

  // The time an idle task works before it yields; 0 yields after every row.
  static constexpr std::chrono::milliseconds DefaultSliceBudget{2};
  void setSliceBudget(std::chrono::microseconds budget) { _sliceBudget = budget; }

  // Test access to the scan state.
  std::int32_t getOversample() const { return _oversample; }
  std::int32_t getSubSample() const { return _subSample; }
  bool getUseAlpha() const { return _useAlpha; }
  std::int32_t getPendingLines() const { return _pendingLines; }

 private:
  struct TStart {
    std::int32_t row, triangle;
  };
  struct TMinMax {
    std::int32_t mmMin, mmMax;
  };

  // An idle task works until its slice's time is up, so that the program stays responsive and
  // no task pays the queue's round trip for a handful of rows.
  void beginSlice();
  bool sliceOver() const;
  // After a row: whether a row as long as this one would end past the slice's time.
  bool rowSliceOver();
  // Ends the scan in a slice of its own: what follows it (presenting, the next scan) is work enough.
  void finishTask();
  // Makes the scan's buffers, in a slice of their own: an oversampled scan's rows of areas alone
  // take megabytes.
  void prepareTask();
  void setupTask();
  void bucketTask();
  void startTask();
  void colorTask();
  void shadowMapTask();
  void shadowTask();

  // Opens the row: adds the triangles starting on it and clears the depth row.
  void beginRow();
  void activate(std::int32_t index);
  // The triangles of the row in drawing order: the opaque ones from the last added back, then the
  // see-through ones from the first added on, over what the opaque ones left.
  template <class F>
  void forEachActive(F&& f);
  void stepTriangles();
  bool rowsRemain() const;
  bool colorRow();
  void drawSpans(std::uint8_t* row, std::int32_t bytes, TAreaSequenceLine& areas, TMinMax& range);
  // Sets every depth of the row and every tile's bound to the far depth.
  void clearDepthRow();
  // Whether no pixel of the span [x0, x1) of the row, first depth z0, can pass the depth test.
  bool spanHidden(const TPlane& OoZ, std::int64_t x0, std::int64_t x1, double z0);
  TBGRA shadeColor(const TTriangleInfo& info, const TBGRA& base, double x, double y);
  TBGRA fetchTexel(const TTriangle& triangle, const TDIB& image, std::int64_t u, std::int64_t v);
  TBGRA texelAt(const TTriangle& triangle, const TDIB& image, double u, double v);
  void drawEdgeLines(std::int32_t y, std::int32_t s, std::uint8_t* row, std::int32_t bytes);
  void drawHiddenEdges(std::int32_t y, std::uint8_t* row, std::int32_t bytes, bool pending);
  void drawPoints(std::int32_t y, std::int32_t s, std::uint8_t* row, std::int32_t bytes);
  void plotLine(std::int32_t x, std::int32_t s, TBGRA color, bool blendThird, std::uint8_t* row,
                std::int32_t bytes);
  void resolveBlock(std::int32_t y);
  void shadowBlock(std::int32_t y);
  void shadowOf(const TTriangleInfo& info, double x, double y, std::array<std::int32_t, 3>& channels);
  void release();

  TTriangleList* _triangles = nullptr;
  std::int32_t _nextTIndex = 0;
  // The triangles that cover rows, by the first row they cover in the picture: row r's are
  // _rowTriangles[_rowBegin[r] .. _rowBegin[r + 1]) in list order.
  std::vector<TStart> _starts;
  std::vector<std::int32_t> _rowBegin;
  std::vector<std::int32_t> _rowLeaves;  // while setting up: how many triangles end just above row r
  std::vector<std::int32_t> _rowTriangles;
  std::int32_t _nextRow = 0;
  std::int32_t _rowsEnd = 0;  // the row after the last one a triangle starts on
  // Finished triangles (no rows left) wait in the arrays to be swept out together.
  std::vector<TActiveTriangle> _opaque, _seeThrough;
  std::int32_t _liveTriangles = 0;
  std::vector<TTriangleInfo> _slots;
  std::vector<std::int32_t> _freeSlots;
  std::vector<TFlatEdge> _flatEdges;  // visible edges along one row, by row
  std::size_t _nextFlatEdge = 0;
  std::int32_t _lineWidth = 0;
  TDIB* _DIB = nullptr;
  TScanMode _scanMode = smWhite;
  bool _perspective = false;
  bool _drawLines = false;
  bool _transparent = false;
  bool _shaded = false;
  TDIB* _shadowDIB = nullptr;
  TDIB* _lightDIB = nullptr;
  std::int32_t _shadowRadius = 0;
  std::uint8_t _lightStrength = 255;
  std::vector<double> _zBuffer;
  // Per tile of kDepthTile columns of the depth row, a depth no stored depth there exceeds; a stale
  // tile's bound is worked out again when next asked for. Stored depths only ever come nearer.
  static constexpr std::int64_t kDepthTile = 16;
  std::vector<double> _tileFar;
  std::vector<std::uint8_t> _tileStale;
  IPtr<IAlphaBuffer> _alphaBuffer;
  bool _useAlpha = false;
  std::vector<std::uint8_t> _lineBuffer;
  std::int32_t _oversample = 1;
  std::int32_t _subSample = 1;
  IPtr<IAreaBuffer> _areaBuf;
  std::vector<TMinMax> _MinMaxBuf;
  std::int32_t _minX = 0, _maxX = 0;
  std::int32_t _pendingLines = 0;
  std::int32_t _startLine = 0;
  const std::vector<float3>* _points = nullptr;
  std::unique_ptr<TLineFilterArray> _lineFilters;
  double _lineFilterMul = 1;
  double _lineFilterExp = 16;
  TBGRA _lineColor;

  bool _running = false;
  std::chrono::microseconds _sliceBudget = DefaultSliceBudget;
  std::chrono::steady_clock::time_point _sliceEnd{};
  std::chrono::steady_clock::time_point _rowStart{};
  std::minstd_rand _random;
};

}  // namespace quorix
