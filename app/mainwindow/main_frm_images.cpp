/*
 * Turns one table of picture names into both the image strip of the main window and the lookup
 * from an action's name to its place in that strip. A row's position is its image index, so the
 * name lookup, the picture lookup and the list builder agree without storing a number anywhere.
 * The builder walks the indexes upwards and asks the picture lookup for each name, filling the
 * unnamed ones with a transparent image. Binding an action then takes an index and a finished
 * list, so the list has to be built first.
 */
#include "app/mainwindow/main_frm_images.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <array>
#include <stdexcept>
#include <string>

namespace quorix {

namespace {

// One image of the strip (its index is its position) and the actions that show it.
struct TMainImage {
  // Must match a name among the embedded pictures, otherwise building the list throws.
  const char* picture;
  // Slots a row leaves out are null pointers, which the name search skips.
  std::array<const char*, 3> actions;
};

// The order of the rows is the numbering: "file_new" is 0 and "tools_reports" is 91. A row
// inserted in the middle shifts the index of each row after it, so code must get indexes by action
// name and not keep them as literals.
const TMainImage kImages[] = {
    // File
    {"file_new", {"FileNew"}},
    {"file_open", {"FileOpen"}},
    {"file_save", {"FileSave"}},
    {"file_info", {"FileInfo"}},
    {"file_print", {"FilePrint"}},
    {"file_print_preview", {"FilePrintPreview"}},
    // Edit
    {"edit_undo", {"EditUndo"}},
    {"edit_redo", {"EditRedo"}},
    {"edit_cut", {"EditCut"}},
    {"edit_copy", {"EditCopy"}},
    {"edit_paste", {"EditPaste"}},
    {"edit_delete", {"EditDelete"}},
    {"edit_hide", {"EditHide"}},
    {"edit_hide_other", {"EditHideOther"}},
    {"edit_unhide", {"EditUnhide"}},
    {"edit_unhide_all", {"EditUnhideAll"}},
    {"edit_group", {"EditGroup"}},
    {"edit_ungroup", {"EditUngroup"}},
    {"edit_select_all", {"EditSelectAll"}},
    // Element
    {"element_select", {"ElementSelect"}},
    {"element_new", {"ElementNew"}},
    {"element_dimension", {"ElementDimension"}},
    {"element_pickup", {"ElementPickup"}},
    {"element_shape", {"ElementShape"}},
    {"element_work_tops", {"ElementWorkTops"}},
    {"element_rotate_left", {"ElementRotateLeft"}},
    {"element_rotate_right", {"ElementRotateRight"}},
    {"element_rotate", {"ElementRotate"}},
    {"element_move", {"ElementMove"}},
    {"element_mirror", {"ElementMirror"}},
    {"element_explode", {"ElementExplode"}},
    {"element_properties", {"ElementProperties"}},
    {"element_select_expand", {"ElementSelectExpand"}},
    {"element_select_inside", {"ElementSelectInside"}},
    {"element_select_behind", {"ElementSelectBehind"}},
    // The moves to the room by alignment code (a move to the centre is the alignment to it); a group's
    // parent and its toolbar menu show its first picture.
    {"move_1", {"ElementAlignRoomLeft", "ElementAlignRoom", "ElementAlignRoomPopup"}},
    {"move_3", {"ElementAlignRoomRight"}},
    {"move_4", {"ElementAlignRoomBottom"}},
    {"move_6", {"ElementAlignRoomTop"}},
    {"move_7", {"ElementAlignRoomBack"}},
    {"move_9", {"ElementAlignRoomFront"}},
    {"align_1", {"ElementAlignLeft", "ElementAlign", "ElementAlignPopup"}},
    {"align_2", {"ElementAlignXCenter", "ElementAlignRoomXCenter"}},
    {"align_3", {"ElementAlignRight"}},
    {"align_4", {"ElementAlignBottom"}},
    {"align_5", {"ElementAlignYCenter", "ElementAlignRoomYCenter"}},
    {"align_6", {"ElementAlignTop"}},
    {"align_7", {"ElementAlignBack"}},
    {"align_8", {"ElementAlignZCenter", "ElementAlignRoomZCenter"}},
    {"align_9", {"ElementAlignFront"}},
    {"distance_1", {"ElementDistanceLeft", "ElementDistance", "ElementDistancePopup"}},
    {"distance_2", {"ElementDistanceXCenter"}},
    {"distance_3", {"ElementDistanceRight"}},
    {"distance_4", {"ElementDistanceBottom"}},
    {"distance_5", {"ElementDistanceYCenter"}},
    {"distance_6", {"ElementDistanceTop"}},
    {"distance_7", {"ElementDistanceBack"}},
    {"distance_8", {"ElementDistanceZCenter"}},
    {"distance_9", {"ElementDistanceFront"}},
    {"distribute_x", {"ElementDistributeXAxis", "ElementDistribute", "ElementDistributePopup"}},
    {"distribute_y", {"ElementDistributeYAxis"}},
    {"distribute_z", {"ElementDistributeZAxis"}},
    // View
    {"view_wireframe", {"ViewWireframe"}},
    {"view_white", {"ViewWhite"}},
    {"view_colors", {"ViewColors"}},
    {"view_textures", {"ViewTextures"}},
    {"view_lines", {"ViewLines"}},
    {"view_transparent", {"ViewTransparent"}},
    {"view_shaded", {"ViewShaded"}},
    {"view_shadow_map", {"ViewShadowMap"}},
    {"view_antialias", {"ViewAntialias"}},
    {"view_reflections", {"ViewReflections"}},
    {"view_labels", {"ViewLabels"}},
    {"view_dimensions", {"ViewDimensions"}},
    {"view_grid", {"ViewGrid"}},
    {"view_hidden", {"ViewHidden"}},
    {"view_axes_none", {"ViewAxesNone"}},
    {"view_axes_object", {"ViewAxesObject"}},
    {"view_axes_scene", {"ViewAxesScene", "ViewAxes"}},
    {"view_snap", {"ViewSnap"}},
    {"view_autocenter", {"ViewAutocenter"}},
    {"view_center", {"ViewCenter"}},
    {"view_zoom_in", {"ViewZoomIn", "ViewZoomSelect", "ViewZoomPopup"}},
    {"view_zoom_out", {"ViewZoomOut"}},
    // Tools
    {"tools_options", {"ToolsOptions"}},
    {"tools_library", {"ToolsLibrary"}},
    {"tools_finder", {"ToolsFinder"}},
    {"tools_structure", {"ToolsStructure"}},
    {"tools_dimensions", {"ToolsDimensions"}},
    {"tools_illumination", {"ToolsIllumination"}},
    {"tools_prices", {"ToolsPrices"}},
    {"tools_reports", {"ToolsReports"}},
};
// The table has 92 rows, so index 92 is the one blank before the dimension pictures at 93. One
// more row would still fit; a second would fail here.
static_assert(std::size(kImages) <= MainDimensionImageBase,
              "the window's pictures run into the dimension tools'");

// The initialiser must name as many pictures as the count says: a shorter one would compile, but
// leave null pointers that cannot become a string_view.
const char* const kDimensionImages[MainDimensionImageCount] = {"dimension_0", "dimension_1", "dimension_2",
                                                               "dimension_3"};

}  // namespace

// Two ranges are tested in turn and the rest gives an empty name: 91 is "tools_reports", 92 is
// empty, 93 is "dimension_0", 96 is "dimension_3", 97 and -1 are empty.
std::string_view MainImagePicture(std::int32_t index) {
  if (index >= 0 && index < static_cast<std::int32_t>(std::size(kImages))) return kImages[index].picture;
  if (index >= MainDimensionImageBase && index < MainDimensionImageBase + MainDimensionImageCount)
    return kDimensionImages[index - MainDimensionImageBase];
  return {};
}

// A linear, case-sensitive search in which the first row naming the action wins.
// "ElementAlignRoomXCenter" is the second name of "align_2" and so gives 42, the same index as
// "ElementAlignXCenter".
std::int32_t MainActionImageIndex(std::string_view actionName) {
  for (std::size_t i = 0; i < std::size(kImages); ++i)
    for (const char* each : kImages[i].actions)
      if (each && actionName == each) return static_cast<std::int32_t>(i);
  return -1;
}

TBlendedImageList* CreateMainImageList(QObject* parent) {
  auto* list = new TBlendedImageList(MainImageSize, MainImageSize, parent);
  // A new QImage has undefined pixels, so it must be filled before use. One blank serves each gap.
  const QImage blank = [] {
    QImage image(MainImageSize, MainImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
  }();
  // Exactly one image must be added per pass, blanks included: skipping 92 would move the
  // dimension pictures down to 92 to 95.
  for (std::int32_t index = 0; index < MainDimensionImageBase + MainDimensionImageCount; ++index) {
    const std::string_view name = MainImagePicture(index);
    if (name.empty()) {
      list->add(blank);
      continue;
    }
    const std::span<const std::uint8_t> bytes = FindPicture(MainActionPictures(), name);
    QImage image;
    if (bytes.empty() || !image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG") ||
        image.size() != QSize(MainImageSize, MainImageSize)) {
      // The list is not returned on this path, so it is deleted here rather than left half filled
      // with its parent.
      delete list;
      throw std::runtime_error("The picture " + std::string(name) +
                               " of the main window is missing or damaged");
    }
    // Brings each decoded picture to the pixel format of the blank, whatever format the PNG was
    // decoded to.
    list->add(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }
  return list;
}

void BindActionImage(QAction* action, const TCustomImageList& images, std::int32_t index) {
  const QImage image = images.image(index);
  // The same null test decides the index and the icon, so the two cannot disagree. A transparent
  // image is not null and still counts as an image.
  SetImageIndex(action, image.isNull() ? -1 : index);
  // QPixmap needs a running QGuiApplication, so actions can be bound only after it has been
  // created.
  action->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

}  // namespace quorix
