// A contour from arbitrary bytes (any doubles, any segment kinds) exported as a DXF drawing into
// memory: the export either fails with an automation error or writes a drawing that reads as
// group-code pairs, each line ending with CR LF, ending with EOF.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "automation/shape/com_shape.h"
#include "fuzz/support/fuzz_bytes.h"
#include "plugins/builtin/shape_dxf/export_shape_dxf_plugin.h"

namespace {

using namespace quorix;

using fuzz::TBytes;

void CheckPairs(std::string_view text) {
  bool code = true;
  std::string_view last;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) std::abort();
    const std::string_view line = text.substr(0, end);
    if (line.find_first_of("\r\n") != std::string_view::npos) std::abort();
    if (code) {
      int value = 0;
      const auto parsed = std::from_chars(line.data(), line.data() + line.size(), value);
      if (line.empty() || parsed.ec != std::errc() || parsed.ptr != line.data() + line.size()) std::abort();
    }
    code = !code;
    last = line;
    text.remove_prefix(end + 2);
  }
  if (!code || last != "EOF") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytes bytes(data, size);
  const IPtr<IShapeFS> shape = CreateClosedShape(0);
  const IPtr<IShapeData> nodes = shape.query<IShapeData>();
  nodes->clear();
  const int count = bytes.take<std::uint8_t>() % 16;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t kind = bytes.take<std::uint8_t>();
    TShapePoint p;
    p.spType = static_cast<TPointType>(kind % 3);
    p.spArcConvex = (kind & 0x10) != 0;
    p.X = bytes.take<double>();
    p.Y = bytes.take<double>();
    if (p.spType != ptLine) {
      p.spHandles[0] = {bytes.take<double>(), bytes.take<double>()};
      p.spHandles[1] = {bytes.take<double>(), bytes.take<double>()};
    }
    nodes->add(p);
  }
  TMemoryStream stream;
  try {
    WriteShapeDxf(ShapeWrapperOf(shape.get()).get(), stream);
  } catch (const EAutomationError&) {
    return 0;  // geometry the contour cannot answer, such as an arc of no angle
  }
  const auto& written = stream.getBytes();
  CheckPairs(std::string_view(reinterpret_cast<const char*>(written.data()), written.size()));
  return 0;
}
