/*
 * Checks how a closed shape is written as a DXF drawing: the exact text of small drawings, the
 * handles and vertices of a curve, and what the export plug-in leaves on disk when it succeeds or
 * fails. MakeShape builds a shape from a table of nodes and Exported writes it to memory; the
 * plug-in's file must equal that text before it is split into group-code pairs and handed to
 * dxflib and ezdxf where they are installed. The shape tests run with a comma as decimal
 * separator, a global setting that their fixture puts back.
 */
#include "plugins/builtin/shape_dxf/export_shape_dxf_plugin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <vector>

#include "automation/shape/com_shape.h"
#include "core/base/sys_utils.h"
#include "core/runtime/error_info.h"
#include "plugins/host/plugin_host.h"
#include "scene/shapes/shape_info.h"
#include "support/dxf_frame.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

#ifdef QUORIX_HAVE_DXFLIB
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

namespace quorix {
namespace {

using testing::DxfHead;
using testing::DxfTail;

// A row describes the segment that starts at its point and runs to the next row's point; the last
// row's segment runs back to the first. The defaults make a bare {x, y} the start of a straight
// line.
struct TNode {
  double x, y;
  TPointType type = ptLine;
  // For a curve these are its two control points, given as absolute positions and not as offsets
  // from the node.
  float2 h1{}, h2{};  // arc: h1.x the angle
  bool convex = true;
};

IPtr<IShapeFS> MakeShape(const std::vector<TNode>& nodes) {
  const IPtr<IShapeFS> shape = CreateClosedShape(0);
  const IPtr<IShapeData> data = shape.query<IShapeData>();
  // Drops whatever points the new shape starts with, so that row i of the table is point i; the
  // arc lookups by index 1 further down depend on that.
  data->clear();
  for (const TNode& node : nodes) {
    TShapePoint p;
    p.X = node.x;
    p.Y = node.y;
    p.spType = node.type;
    p.spHandles[0] = node.h1;
    p.spHandles[1] = node.h2;
    p.spArcConvex = node.convex;
    data->add(p);
  }
  return shape;
}

// Takes the same route as the plug-in, through the shape's wrapper, but into memory. The bytes are
// copied unchanged, so the CR LF line ends stay visible to the comparisons.
std::string Exported(IShapeFS* shape) {
  TMemoryStream stream;
  WriteShapeDxf(ShapeWrapperOf(shape).get(), stream);
  return {stream.getBytes().begin(), stream.getBytes().end()};
}

// Binary mode keeps the CR LF pairs. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ShapeDxfExport : public ::testing::Test {
 protected:
  // The old separator is saved before the body replaces it. DXF numbers take a point, so a number
  // formatted with the comma of this setting would not match the drawings expected here.
  ShapeDxfExport() : _separator(DecimalSeparator()) { SetDecimalSeparator(','); }
  ~ShapeDxfExport() override { SetDecimalSeparator(_separator); }

 private:
  char _separator;
};

TEST_F(ShapeDxfExport, TheUnitSquareIsFourLines) {
  const IPtr<IShapeFS> square = MakeShape({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  square.query<IShapeFS>()->scale(1000, 1000);
  // Handles count up from 00 and y is negated: the node (1, 1), scaled to (1000, 1000), comes out
  // as 1000, -1000. The fourth line joins the last node to the first because the shape is closed.
  EXPECT_EQ(Exported(square.get()),
            std::string(DxfHead) +
                "0\r\nLINE\r\n5\r\n00\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbLine\r\n"
                "10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n11\r\n1000\r\n21\r\n0\r\n31\r\n0\r\n"
                "0\r\nLINE\r\n5\r\n01\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbLine\r\n"
                "10\r\n1000\r\n20\r\n0\r\n30\r\n0\r\n11\r\n1000\r\n21\r\n-1000\r\n31\r\n0\r\n"
                "0\r\nLINE\r\n5\r\n02\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbLine\r\n"
                "10\r\n1000\r\n20\r\n-1000\r\n30\r\n0\r\n11\r\n0\r\n21\r\n-1000\r\n31\r\n0\r\n"
                "0\r\nLINE\r\n5\r\n03\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbLine\r\n"
                "10\r\n0\r\n20\r\n-1000\r\n30\r\n0\r\n11\r\n0\r\n21\r\n0\r\n31\r\n0\r\n" +
                std::string(DxfTail));
  // A shape without points still gives a complete drawing, just the head and the tail.
  EXPECT_EQ(Exported(MakeShape({}).get()), std::string(DxfHead) + std::string(DxfTail));
}

TEST_F(ShapeDxfExport, ACurveIsAPolylineOf65VerticesEachWithItsOwnHandle) {
  // In shape units: a curve from (0, 0) to (1000, 0) with handles (0, 1000) and (1000, 1000), then
  // a line back.
  const IPtr<IShapeFS> shape = MakeShape({{0, 0, ptCurve, {0, 1000}, {1000, 1000}}, {1000, 0}});
  const std::string text = Exported(shape.get());
  const auto vertex = [](const char* handle, const char* x, const char* y) -> std::string {
    return std::string("0\r\nVERTEX\r\n5\r\n") + handle +
           "\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbVertex\r\n100\r\nAcDb2dVertex\r\n10\r\n" + x +
           "\r\n20\r\n" + y + "\r\n30\r\n0.0\r\n";
  };
  const std::string polyline =
      "0\r\nPOLYLINE\r\n5\r\n00\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDb2dPolyline\r\n66\r\n1\r\n"
      "10\r\n0.0\r\n20\r\n0.0\r\n30\r\n0.0\r\n";
  ASSERT_EQ(text.substr(0, DxfHead.size() + polyline.size()), std::string(DxfHead) + polyline);
  EXPECT_NE(text.find(vertex("01", "0", "0")), std::string::npos);
  // Handles are hexadecimal and the polyline itself takes 00, so the 33rd of the 65 vertices, the
  // middle one, has handle 21. There x = 3/8 * 1000 + 1/8 * 1000 = 500 and y = 3/8 * 1000 + 3/8 *
  // 1000 = 750, negated on writing.
  EXPECT_NE(text.find(vertex("21", "500", "-750")), std::string::npos);  // t = 1/2
  // The 65th vertex has handle 41 (4 * 16 + 1), and SEQEND follows it directly without taking a
  // handle of its own.
  const std::string last = vertex("41", "1000", "0") + "0\r\nSEQEND\r\n";
  EXPECT_NE(text.find(last), std::string::npos);
  // The search is case-sensitive, so the AcDbVertex and AcDb2dVertex class names in the same
  // records are not counted.
  std::size_t vertices = 0;
  for (std::size_t at = text.find("VERTEX"); at != std::string::npos; at = text.find("VERTEX", at + 1))
    ++vertices;
  EXPECT_EQ(vertices, 65u);
  // The 15th vertex shows that handles are padded to two digits and use upper-case letters.
  EXPECT_NE(text.find("\r\n5\r\n0F\r\n"), std::string::npos);
  // The line after the curve takes the next handle.
  EXPECT_EQ(text.substr(text.find(last) + last.size(), 16), "0\r\nLINE\r\n5\r\n42\r\n");
}

// A reader of the group-code pairs: every pair a code line and a value line, each ending with CR
// LF, the drawing ending with EOF. The entities' types, in order.
std::vector<std::string> StructuralEntities(const std::string& text) {
  std::vector<std::string> entities;
  std::size_t at = 0;
  // Cuts the text up to the next CR LF and moves the position past it. Without a further CR LF it
  // returns false and leaves both the output and the position alone, so an unterminated last line
  // ends the loop without EOF and is reported below.
  const auto line = [&](std::string& out) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;
    out = text.substr(at, end - at);
    at = end + 2;
    return true;
  };
  std::string code, value;
  bool entitiesSection = false;
  while (line(code)) {
    EXPECT_TRUE(line(value)) << "a code without a value";
    EXPECT_TRUE(TextToInt(Trim(code)).has_value()) << code;
    if (code == "0" && value == "EOF") {
      // The position is already past the line end of EOF, so this fails if a single byte follows
      // it.
      EXPECT_EQ(at, text.size());
      return entities;
    }
    if (code == "2" && value == "ENTITIES") entitiesSection = true;
    // ENDSEC clears the flag before the push below is reached, which keeps it out of the result.
    // The section's name arrives as a code 2 pair after its SECTION pair, so the flag is not yet
    // set when that SECTION is read.
    if (code == "0" && value == "ENDSEC") entitiesSection = false;
    if (code == "0" && entitiesSection && value != "SECTION") entities.push_back(value);
  }
  ADD_FAILURE() << "no EOF";
  return entities;
}

// A square of side 1000 with an arc, a curve and two lines, in shape units; the drawing has the
// same numbers (metres x 1000), y negated.
IPtr<IShapeFS> MixedShape() {
  // Segment 0 is the line along y = 0, segment 1 the quarter arc from (1000, 0) to (1000, 1000),
  // segment 2 the curve to (0, 1000) and segment 3 the line back to the origin. The reader checks
  // below rely on this order.
  return MakeShape({{0, 0},
                    {1000, 0, ptArc, {std::numbers::pi / 2, 0}},
                    {1000, 1000, ptCurve, {800, 1200}, {200, 1200}},
                    {0, 1000}});
}

TEST_F(ShapeDxfExport, CadReadersFindTheSegmentsAtTheShapesPositions) {
  const IPtr<IShapeFS> shape = MixedShape();
  const testing::TTempFolder folder;
  const std::string name = folder.file("mixed.dxf");
  // The pointer the factory returns is gone at the end of this statement; the queried interface is
  // what keeps the plug-in alive.
  const IPtr<IExportShapePlugin> plugin = query<IExportShapePlugin>(create_shape_dxf_export_plugin().get());
  ASSERT_EQ(plugin->exportShape(ShapeWrapperOf(shape.get()).get(), name), S_OK);
  const std::string text = ReadFile(name);
  EXPECT_EQ(text, Exported(shape.get()));
  std::vector<std::string> expected = {"LINE", "ARC", "POLYLINE"};
  // VERTEX and SEQEND are code 0 records of their own, so the one curve contributes POLYLINE, 65
  // vertices and SEQEND to the flat list.
  expected.insert(expected.end(), 65, "VERTEX");
  expected.insert(expected.end(), {"SEQEND", "LINE"});
  EXPECT_EQ(StructuralEntities(text), expected);

  // Centre and radius come from the shape itself, in its own y direction, so the centre's y has to
  // be negated before it is compared with the drawing.
  const float2 centre = query<IShapeInfo>(shape.get())->getArcCentre(1);
  const double radius = query<IShapeInfo>(shape.get())->getArcRadius(1);
#ifdef QUORIX_HAVE_DXFLIB
  struct TReader : DL_CreationAdapter {
    std::vector<DL_LineData> lines;
    std::vector<DL_ArcData> arcs;
    std::vector<DL_VertexData> vertices;
    int polylines = 0;
    void addLine(const DL_LineData& d) override { lines.push_back(d); }
    void addArc(const DL_ArcData& d) override { arcs.push_back(d); }
    void addPolyline(const DL_PolylineData&) override { ++polylines; }
    void addVertex(const DL_VertexData& d) override { vertices.push_back(d); }
  } reader;
  DL_Dxf dxf;
  ASSERT_TRUE(dxf.in(name, &reader));
  ASSERT_EQ(reader.lines.size(), 2u);
  EXPECT_EQ(reader.lines[0].x1, 0);
  EXPECT_EQ(reader.lines[0].x2, 1000);
  EXPECT_EQ(reader.lines[0].y2, 0);
  // The second line is the closing side, from (0, 1000) to (0, 0) in the shape and so from y =
  // -1000 to 0 in the drawing.
  EXPECT_EQ(reader.lines[1].x1, 0);
  EXPECT_EQ(reader.lines[1].y1, -1000);
  EXPECT_EQ(reader.lines[1].y2, 0);
  ASSERT_EQ(reader.arcs.size(), 1u);
  EXPECT_NEAR(reader.arcs[0].cx, centre.x, 1e-6);
  EXPECT_NEAR(reader.arcs[0].cy, -centre.y, 1e-6);
  EXPECT_NEAR(reader.arcs[0].radius, radius, 1e-6);
  // The node gives the arc's sweep as pi / 2 radians; DXF states its angles in degrees.
  EXPECT_NEAR(reader.arcs[0].angle2 - reader.arcs[0].angle1, 90, 1e-9);
  EXPECT_EQ(reader.polylines, 1);
  ASSERT_EQ(reader.vertices.size(), 65u);
  EXPECT_EQ(reader.vertices.front().x, 1000);
  EXPECT_EQ(reader.vertices.front().y, -1000);
  EXPECT_EQ(reader.vertices.back().x, 0);
  EXPECT_EQ(reader.vertices.back().y, -1000);
#else
  std::cout << "dxflib is not installed: the structural parse of the group-code pairs stands in\n";
#endif
  // ezdxf's audit, where the system's Python has it.
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0) {
    // The script prints audit errors ahead of the entity types, so the report equals the single
    // expected line only if there were none.
    const std::string audit = folder.write("audit.py",
                                           "import sys, ezdxf\n"
                                           "doc = ezdxf.readfile(sys.argv[1])\n"
                                           "auditor = doc.audit()\n"
                                           "for e in auditor.errors: print(e)\n"
                                           "kinds = [e.dxftype() for e in doc.modelspace()]\n"
                                           "print(' '.join(kinds))\n"
                                           "sys.exit(1 if auditor.has_errors else 0)\n");
    const std::string report = folder.file("audit.txt");
    // Both output streams go into the report, so a Python traceback appears in the failure message
    // as well.
    EXPECT_EQ(std::system(("/usr/bin/python3 " + audit + " " + name + " > " + report + " 2>&1").c_str()), 0)
        << ReadFile(report);
    // Iterating the modelspace yields the polyline as one entity; its vertices and SEQEND belong
    // to it and are not listed here, unlike in the structural parse.
    EXPECT_EQ(ReadFile(report), "LINE ARC POLYLINE LINE\n");
  } else {
    std::cout << "python3-ezdxf is not installed: the structural parse of the group-code pairs stands in\n";
  }
}

TEST_F(ShapeDxfExport, AnUnwritableTargetFailsAndLeavesTheOlderFile) {
  const testing::TTempFolder folder;
  const std::string name = folder.write("older.dxf", "older drawing");
  ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
  const IPtr<IExportShapePlugin> plugin = query<IExportShapePlugin>(create_shape_dxf_export_plugin().get());
  // Discards error text left over from earlier calls, so that what is taken after the export
  // belongs to it.
  TakeErrorInfo();
  EXPECT_LT(plugin->exportShape(ShapeWrapperOf(MixedShape().get()).get(), name), 0);
  const std::string why = TakeErrorInfo();
  // rfind from position 0 tests for a prefix. What follows it in the message is not compared.
  EXPECT_EQ(why.rfind("Cannot create file \"" + name + "\". ", 0), 0u) << why;
  EXPECT_EQ(ReadFile(name), "older drawing");
  // A disk that fills up half-way leaves no cut drawing and the older file as it was.
  const std::string full = folder.write("full.dxf", "older drawing");
  {
    // The limit has to be smaller than the drawing for the write to break off midway: the 65
    // vertex records take 81 bytes each before their coordinates, over 5200 in total. The inner
    // scope lifts it again before the checks.
    const testing::TFileSizeLimit limit(4096);
    EXPECT_LT(plugin->exportShape(ShapeWrapperOf(MixedShape().get()).get(), full), 0);
  }
  EXPECT_FALSE(TakeErrorInfo().empty());
  EXPECT_EQ(ReadFile(full), "older drawing");
  // older.dxf and full.dxf are the two entries; a temporary file left behind by a failed export
  // would make it three. The count has to come before the next export names a further file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
  // Something that is no shape fails too.
  const std::string fresh = folder.file("fresh.dxf");
  // The plug-in object itself is passed where a shape is expected. The target must not even be
  // created in that case.
  EXPECT_EQ(plugin->exportShape(plugin.get(), fresh), E_INVALIDARG);
  EXPECT_FALSE(std::ifstream(fresh).good());
}

TEST(ShapeDxfPlugin, NamesItsFileTypeAndFillsItsBuiltinSlot) {
  const IPtr<IInterface> made = create_shape_dxf_export_plugin();
  const IPtr<IExportShapePlugin> plugin = query<IExportShapePlugin>(made.get());
  ASSERT_TRUE(plugin);
  EXPECT_TRUE(query<INPlugin>(made.get()));
  std::string text;
  EXPECT_EQ(plugin->getName(text), S_OK);
  EXPECT_EQ(text, "export.shape.dxf");
  EXPECT_EQ(plugin->getFilterName(text), S_OK);
  EXPECT_EQ(text, "Чертежи DXF (*.dxf)");
  EXPECT_EQ(plugin->getFilterMask(text), S_OK);
  EXPECT_EQ(text, "*.dxf");

  RegisterShapeDxfExportPlugin();
  TPluginFactory& slot = BuiltinPluginFactory(TBuiltinPlugin::shapeDxfExport);
  ASSERT_TRUE(slot);
  EXPECT_TRUE(query<IExportShapePlugin>(slot().get()));
  // The slot is a reference into global state, so the registration would otherwise remain for
  // whatever runs next in this process.
  slot = nullptr;
}

}  // namespace
}  // namespace quorix
