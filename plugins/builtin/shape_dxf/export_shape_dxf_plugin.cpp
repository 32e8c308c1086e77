/*
 * Walks a shape's segments in list order and hands them to a DXF writer as lines, arcs or cubic
 * curves. The host enters through CPlugin::exportShape, which wraps ExportShapeDxf; that opens the
 * save file and has WriteShapeDxf fill it. Failed automation calls turn into exceptions on the way
 * and back into a status at the plug-in's edge. The writer must be released before the file is
 * committed, because its release writes the tail.
 */
#include "plugins/builtin/shape_dxf/export_shape_dxf_plugin.h"

#include "automation/shape/com_shape.h"
#include "core/base/save_file.h"
#include "plugins/builtin/shape_dxf/dxf.h"
#include "plugins/host/plugin_host.h"

namespace quorix {

namespace {

constexpr const char* FilterMask = "*.dxf";

// The out parameter of a status-returning call; a failure status raises.
template <class R, class F>
R Out(F&& call) {
  R result{};
  CheckAutomationStatus(call(result));
  return result;
}

float2 PositionOf(IVector2D* vector) {
  return {Out<double>([&](double& x) { return vector->getX(x); }),
          Out<double>([&](double& y) { return vector->getY(y); })};
}

float2 VertexPosition(const IPtr<IVertex>& vertex) {
  return PositionOf(Out<IPtr<IVector2D>>([&](IPtr<IVector2D>& p) { return vertex->getPosition(p); }).get());
}

float2 Sum(const float2& a, const float2& b) {
  return {a.x + b.x, a.y + b.y};
}

void WriteSegment(IDXF& writer, ISegment* segment) {
  const float2 start =
      VertexPosition(Out<IPtr<IVertex>>([&](IPtr<IVertex>& v) { return segment->getStart(v); }));
  const float2 end = VertexPosition(Out<IPtr<IVertex>>([&](IPtr<IVertex>& v) { return segment->getEnd(v); }));
  // No pointer is passed, so this only asks whether the segment is a line and leaves no reference
  // to release; a line needs nothing beyond its two ends.
  if (segment->QueryInterface(ILineSegment::iid, nullptr) == S_OK) {
    writer.addLine(start, end);
  } else if (const IPtr<IArcSegment> arc = query<IArcSegment>(segment)) {
    const IPtr<IVector2D> centre =
        Out<IPtr<IVector2D>>([&](IPtr<IVector2D>& c) { return arc->getCentre(c); });
    const double angle = Out<double>([&](double& a) { return arc->getAngle(a); });
    writer.addArc(start, end, PositionOf(centre.get()), angle);
  } else if (const IPtr<IBezierSegment> curve = query<IBezierSegment>(segment)) {
    // The handles are stored relative to their nodes.
    const IPtr<IVector2D> h1 = Out<IPtr<IVector2D>>([&](IPtr<IVector2D>& h) { return curve->getHandle1(h); });
    const IPtr<IVector2D> h2 = Out<IPtr<IVector2D>>([&](IPtr<IVector2D>& h) { return curve->getHandle2(h); });
    // With start (1, 2) and a first handle of (0.5, 0) the first control point is (1.5, 2). The
    // second handle is added to end, not to start.
    writer.addCurve(start, Sum(start, PositionOf(h1.get())), Sum(end, PositionOf(h2.get())), end);
  }
}

}  // namespace

void WriteShapeDxf(IInterface* shape, TStream& stream) {
  const IPtr<IShape> automation = query<IShape>(shape);
  if (!automation) throw EAutomationError(E_INVALIDARG, "Экспортируется не контур");
  const IPtr<ISegmentList> segments =
      Out<IPtr<ISegmentList>>([&](IPtr<ISegmentList>& list) { return automation->getSegments(list); });
  const std::int32_t count = Out<std::int32_t>([&](std::int32_t& n) { return segments->getCount(n); });
  // Created only after the shape, its list and the count have been read, so a failure there leaves
  // the stream without even a head.
  const IPtr<IDXF> writer = create_dxf_writer(stream);
  for (std::int32_t i = 0; i < count; ++i) {
    const IPtr<ISegment> segment =
        Out<IPtr<ISegment>>([&](IPtr<ISegment>& item) { return segments->getItem(i, item); });
    if (segment) WriteSegment(*writer, segment.get());
  }
}

void ExportShapeDxf(IInterface* shape, const std::string& fileName) {
  TSaveFileStream file(fileName);
  // The writer is gone, and the tail written, before the file is put in place.
  WriteShapeDxf(shape, file);
  // Reached only when writing raised nothing; otherwise the exception skips this line and the file
  // is dropped uncommitted.
  file.commit();
}

namespace export_shape_dxf {

HRESULT CPlugin::getName(std::string& name) {
  name = "export.shape.dxf";
  return S_OK;
}

HRESULT CPlugin::getFilterName(std::string& caption) {
  caption = std::string("Чертежи DXF (") + FilterMask + ")";
  return S_OK;
}

HRESULT CPlugin::getFilterMask(std::string& mask) {
  mask = FilterMask;
  return S_OK;
}

HRESULT CPlugin::exportShape(IInterface* shape, const std::string& fileName) {
  return AutomationStatus([&] { ExportShapeDxf(shape, fileName); });
}

}  // namespace export_shape_dxf

IPtr<IInterface> create_shape_dxf_export_plugin() {
  return IPtr<IExportShapePlugin>(make<export_shape_dxf::CPlugin>());
}

void RegisterShapeDxfExportPlugin() {
  // Stores the function itself; no plug-in object is made until the factory is called.
  BuiltinPluginFactory(TBuiltinPlugin::shapeDxfExport) = create_shape_dxf_export_plugin;
}

}  // namespace quorix
