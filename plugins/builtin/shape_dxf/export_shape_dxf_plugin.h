// The shape editor's export of a contour as a DXF drawing: a file type of its save dialog. Every
// segment of the contour becomes a LINE, an ARC or a POLYLINE of its curve, in segment order.
#pragma once

#include <string>

#include "core/base/byte_stream.h"
#include "core/base/interfaced_objects.h"
#include "core/runtime/papi_filters.h"
#include "core/runtime/papi_host.h"

namespace quorix {

namespace export_shape_dxf {

class CPlugin final
    : public Implements<TSafeInterfacedObject, IExportShapePlugin, IFilterPlugin, IPlugin, INPlugin> {
 public:
  HRESULT getName(std::string& name) override;
  HRESULT getFilterName(std::string& caption) override;
  HRESULT getFilterMask(std::string& mask) override;
  // Writes the file whole or not at all: a failure leaves any earlier file under the name as it was
  // and its text as the thread's error information.
  HRESULT exportShape(IInterface* shape, const std::string& fileName) override;
};

}  // namespace export_shape_dxf

// Writes the contour of the shape's automation object (IShape) as a DXF drawing into the stream.
void WriteShapeDxf(IInterface* shape, TStream& stream);
// The same into a new file under the name, put in place only once complete; raises EFCreateError
// (Cannot create file "%s". %s) or the failure that stopped it.
void ExportShapeDxf(IInterface* shape, const std::string& fileName);

IPtr<IInterface> create_shape_dxf_export_plugin();
// Fills the shape DXF export's slot of the built-in plug-ins.
void RegisterShapeDxfExportPlugin();

}  // namespace quorix
