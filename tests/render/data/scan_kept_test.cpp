/*
 * Holds display lists that TKeptScan keeps from frame to frame against lists scanned from nothing,
 * after each of a long row of changes to parts, room, options and view. The fixture owns one
 * container, view and set of options and two sets of lists: scanKept() brings one up to date and
 * tells whether it had to scan, scanFresh() clears and refills the other. Difference() then names
 * the first entry that differs. Both scans mark the same entities, so a fresh scan makes the kept
 * lists out of date, and the next scanKept() must scan again.
 */
#include "render/data/scan_kept.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <tuple>

#include "core/view/view3d.h"
#include "render/data/scan_helpers.h"
#include "scene/container/figures_container.h"
#include "scene/entities/pimp_structure_entity.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/parts_test_support.h"
#include "scene/parts/room_info_impl.h"
#include "scene/shapes/shapes.h"

namespace quorix {
namespace {

// A room with a plain board, a rounded board and a cabinet group holding one more board. Tests
// change these through the members and look at the outcome with scanKept() and scanFresh().
class KeptScan : public parts_test::PartsTest {
 protected:
  KeptScan() {
    RegisterFlatShapeClass();
    // Zero switches wall hiding off, so that turning the view to a wall does not drop parts. The
    // destructor puts the default 0.5 back for other tests.
    WallHidingDistance = 0;
    create_display_lists(kept);
    create_display_lists(fresh);
    container->setWorkingBox({0, 0, 0, 40000, 25000, 30000});
    image(Oak, 8, 8);
    plain = board(1000, 300, false);
    rounded = board(6000, 400, true);
    // The group must be in the container before the board that takes it as parent is made.
    cabinet = make<TGroup>();
    container->add(cabinet);
    grouped = board(12000, 300, false, cabinet);
    look(voAxonometry);
  }
  ~KeptScan() override {
    // The lists go before the container, because their entries point to its entities.
    release_display_lists(kept);
    release_display_lists(fresh);
    container->free();
    WallHidingDistance = 0.5;
  }

  // A board at x, in from the room's corner; a rounded one has an arc at every corner, so that
  // its level follows the level of detail.
  TFlatShape* board(double x, double width, bool rounded, TGroup* parent = nullptr) {
    auto* part = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(x, 1000, 2000, TFace::Front));
    part->setOwner(container);
    part->setParent(parent ? parent : container);
    if (rounded) {
      // The new outline replaces the old one. It has two points for each corner, and the second
      // carries the quarter arc from the first: the one from (0, 40) to (40, 0) rounds the corner
      // at the origin with radius 40. The last point, (0, 260), ends the arc that begins at (40,
      // 300).
      IShapeData& outline = *query<IShapeData>(part->getInternalShape());
      outline.clear();
      const double r = 40, h = 300;
      for (const auto& [px, py, arc] : {std::tuple{0.0, r, false},
                                        {r, 0.0, true},
                                        {width - r, 0.0, false},
                                        {width, r, true},
                                        {width, h - r, false},
                                        {width - r, h, true},
                                        {r, h, false},
                                        {0.0, h - r, true}}) {
        TShapePoint p;
        p.X = px;
        p.Y = py;
        if (arc) {
          p.spType = ptArc;
          p.spArcConvex = true;
          p.spArcAngle() = std::numbers::pi / 2;
        }
        outline.add(p);
      }
    }
    // Has to follow the change of outline, or a box worked out from the old points could stay in
    // use.
    part->invalidateBox();
    return part;
  }
  // Frames the room, or with a zoom below one only its left part: 0.5 cuts xMax from 40000 to
  // 20000, and 0.01 leaves 400, short of the first board at x 1000. The box is a copy, so the
  // container's working box does not change.
  void look(TNViewOrientation orientation, double zoom = 1) {
    TBox box = container->getWorkingBox();
    box.xMax *= zoom;
    view.setBox(box);
    view.setSize({64, 48});
    view.setOrientation(orientation);
    view.update();
  }
  bool scanKept() { return scan.scan(kept, *container, view, options); }
  // Takes the same container, view and options as scanKept(), so any difference between the lists
  // comes from the keeping.
  void scanFresh() {
    clear_display_lists(fresh);
    ScanContainerGeometry(fresh, *container, view, options);
  }

  static constexpr const char* Oak = "oak.bmp";
  TContainer* container = make<TContainer>(false);
  TFlatShape* plain = nullptr;
  TFlatShape* rounded = nullptr;
  TGroup* cabinet = nullptr;
  TFlatShape* grouped = nullptr;  // the cabinet's only member
  TViewInfo view;
  TScanGeometryOptions options;
  TKeptScan scan;
  TDisplayLists kept;
  TDisplayLists fresh;
};

// What an entry draws. Walls take new buffers every scan: theirs are compared by their contents.
std::string Difference(TDisplayListRec& a, TDisplayListRec& b) {
  if (a.dlObj != b.dlObj) return "entity";
  // For an entity the buffer list must be the very same object, so an entry still holding a
  // replaced level of detail counts as different even if it looks alike.
  if (a.dlObj ? a.dlBuffers.get() != b.dlBuffers.get() : a.dlBuffers->getCount() != b.dlBuffers->getCount())
    return "buffers";
  if (!a.dlObj) {
    for (std::int32_t i = 0; i < a.dlBuffers->getCount(); ++i) {
      const TGeometryBuffer &x = *a.dlBuffers->getItem(i), &y = *b.dlBuffers->getItem(i);
      // Counts come first, which keeps memcmp within both arrays. Vertices are compared byte by
      // byte, edges by their number alone.
      if (x._vertices->getCount() != y._vertices->getCount() ||
          std::memcmp(x._vertices->getData(), y._vertices->getData(),
                      sizeof(TvbVertex) * static_cast<std::size_t>(x._vertices->getCount())) != 0 ||
          x._edges->getCount() != y._edges->getCount())
        return "wall buffers";
    }
  }
  if (!(a.dlFlags == b.dlFlags)) return "flags";
  if (!SameBits(a.dlMatrix, b.dlMatrix) || !SameBits(a.dlTxtMatrix, b.dlTxtMatrix)) return "matrix";
  const TGeometryMaterial &x = a.dlMaterial, &y = b.dlMaterial;
  if (x.gmTexture != y.gmTexture || !SameMaterialInfo(x.gmMaterialInfo, y.gmMaterialInfo) ||
      !SameBits(x.gmSpecial, y.gmSpecial) || !SameBits(x.gmFrame, y.gmFrame) || !(x.gmFlags == y.gmFlags))
    return "material";
  return {};
}

// Every scanned list of the kept scan against a fresh scan, entry by entry, in drawing order.
std::string Difference(TDisplayLists& kept, TDisplayLists& fresh) {
  for (const TDisplayListKind kind : ScannedListKinds) {
    IDisplayList &a = *kept[kind], &b = *fresh[kind];
    // With equal counts, index i below is valid in both lists.
    if (a.getCount() != b.getCount())
      return "list " + std::to_string(kind) + ": " + std::to_string(a.getCount()) + " entries, not " +
             std::to_string(b.getCount());
    for (std::int32_t i = 0; i < a.getCount(); ++i) {
      if (const std::string d = Difference(*a.getItem(i), *b.getItem(i)); !d.empty())
        return "list " + std::to_string(kind) + " entry " + std::to_string(i) + ": " + d;
    }
  }
  return {};
}

TEST_F(KeptScan, ListsAreScannedAgainAfterEveryChangeAndNeverShowAStaleEntry) {
  // The scans field is the expected answer of the first scanKept() after the change: true if the
  // lists had to be scanned, false if they could stay.
  struct Case {
    const char* change;
    std::function<void()> make;
    bool scans;
    bool newLevel = false;  // the rounded board is drawn from another level of detail
  };
  TFlatShape* added = nullptr;
  // The cases run in this order and build on each other: "shown again" undoes "hidden", "part
  // removed" frees the board that "part added" stored in added, and changed options stay changed.
  // A case cannot be moved or dropped without looking at those after it.
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"move", [&] { plain->moveBy(500, 0, 0); }, true},
      {"resize",
       [&] {
         plain->fitToBox({1000, 1000, 2000, 1800, 1900, 2300});
       },
       true},
      {"material", [&] { rounded->setMaterialName(Oak); }, true},
      {"transparency", [&] { rounded->getProperties()->setValue(".entity.transparency", "0.5"); }, true},
      {"level of detail", [&] { options.lodFactor = 40; }, true, true},
      {"levels dropped", [&] { query<IGeometryHolder>(plain)->setGeometry(nullptr); }, true},
      {"simplified", [&] { options.details = simplify_boxes; }, true},
      {"hidden", [&] { plain->setHidden(true); }, true},
      {"shown again", [&] { plain->setHidden(false); }, true},
      {"muted", [&] { rounded->setMute(true); }, true},
      {"selected", [&] { container->selectEntity(plain); }, true},
      {"selection not shown", [&] { options.showSelection = false; }, true},
      {"unselected", [&] { container->unselectEntity(plain); }, true},
      {"snap mark", [&] { plain->getNEntity()->setSnapFlag(true); }, true},
      {"view turned", [&] { look(voS); }, true},
      {"view zoomed", [&] { look(voS, 0.5); }, true},
      {"out of view", [&] { look(voS, 0.01); }, true},
      {"view back", [&] { look(voAxonometry); }, true},
      {"room wall textured", [&] { container->getRoom()->setMaterialName(wallN, Oak); }, true},
      {"room wall mirrored", [&] { container->getRoom()->setMirror(wallN, true); }, true},
      {"room wall edges", [&] { options.wallEdges.include(TFace::Back); }, true},
      {"room resized",
       [&] {
         container->setWorkingBox({0, 0, 0, 50000, 25000, 30000});
       },
       true},
      {"group member moved out of view", [&] { grouped->moveBy(0, 0, 1e7); }, true},
      {"group member moved back", [&] { grouped->moveBy(0, 0, -1e7); }, true},
      {"part added", [&] { added = board(9000, 200, false); }, true},
      {"part removed", [&] { added->free(); }, true},
      {"another view scanned", [&] { scanFresh(); }, true},
      {"nothing again", [] {}, false},
  };
  ASSERT_TRUE(scanKept());
  scanFresh();
  ASSERT_EQ(Difference(kept, fresh), "");
  ASSERT_TRUE(scanKept());
  // Without this, two empty lists would agree in every case below and prove nothing.
  ASSERT_GT(kept[dlGeometry]->getCount(), 0);
  // The buffer list drawn for the rounded board, or null while it has no entry. It serves only as
  // an identity to compare before and after a change.
  const auto roundedLevel = [&] {
    for (TDisplayListRec* entry : *kept[dlGeometry])
      if (entry->dlObj == rounded) return entry->dlBuffers.get();
    return static_cast<IGeometryBufferList*>(nullptr);
  };
  for (const Case& c : cases) {
    IGeometryBufferList* const before = roundedLevel();
    c.make();
    EXPECT_EQ(scanKept(), c.scans) << c.change;
    scanFresh();
    EXPECT_EQ(Difference(kept, fresh), "") << c.change;
    if (c.newLevel) {
      EXPECT_NE(roundedLevel(), before) << c.change;
    }
    // The fresh scan marked the entities too: the kept lists take them back.
    EXPECT_TRUE(scanKept()) << c.change;
    // Nothing has happened since the last scan, so the lists must stay. This also leaves them
    // settled for the next case; "nothing" expects false and would fail otherwise.
    EXPECT_FALSE(scanKept()) << c.change;
  }
}

}  // namespace
}  // namespace quorix
