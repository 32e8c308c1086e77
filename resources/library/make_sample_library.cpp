// Writes the sample library the program shows on its first start: furniture in sub-folders,
// elements, materials with their settings, a project, a template, the folder and placeholder icons
// and information pages. Everything is built through the program's own model and image writers
// from fixed numbers, so two runs write the same files.
//
//   make_sample_library <program folder>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/interfaced_objects.h"
#include "core/config/paths.h"
#include "core/raster/graphics_dibs.h"
#include "core/raster/image_bmp.h"
#include "core/raster/image_jpeg.h"
#include "core/raster/image_png.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/meshes/pimp_structure_mesh.h"
#include "scene/meshes/pimp_structure_mesh_borg.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "scene/shapes/shapes.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// Model units per millimetre.
constexpr double kMm = 10;

// A box in millimetres: from (x, y, z), extending by (w, h, d); y is up.
struct TMmBox {
  double x, y, z, w, h, d;
};

// Corner plus size becomes two opposite corners in model units. The dining table top {0, 695, 0,
// 1200, 25, 800} gives (0, 6950, 0) to (12000, 7200, 8000).
TBox ToModel(const TMmBox& b) {
  return MakeBox(b.x * kMm, b.y * kMm, b.z * kMm, (b.x + b.w) * kMm, (b.y + b.h) * kMm, (b.z + b.d) * kMm);
}

// A board filling the box, lying against the face its thinnest side faces.
void AddBoard(TContainer& container, const TMmBox& b) {
  // Ties go to the width first, then to the height. The 1200 x 25 x 800 top gets Bottom, a 60 x
  // 695 x 60 leg gets Left although its width and depth are equal, and a 360 x 250 x 20 chair back
  // gets Back.
  const TFace face = b.w <= b.h && b.w <= b.d ? TFace::Left : (b.h <= b.d ? TFace::Bottom : TFace::Back);
  TPart* part = TFlatShape::classInfo.createAt(b.x * kMm, b.y * kMm, b.z * kMm, face);
  part->setOwner(&container);
  part->setParent(&container);
  part->fitToBox(ToModel(b));
}

// A rounded part (the default mesh) filling the box.
void AddKnob(TContainer& container, const TMmBox& b) {
  // Unlike a board, a knob takes the Front face whatever its proportions are.
  TPart* part = TMeshedShape::classInfo.createAt(b.x * kMm, b.y * kMm, b.z * kMm, TFace::Front);
  part->setOwner(&container);
  part->setParent(&container);
  part->fitToBox(ToModel(b));
}

// One piece of the library. Its boxes are in millimetres in one shared coordinate system, with the
// front towards low z. The name serves as the file name stem and as the page title, so it has to
// suit both.
struct TElement {
  std::string folder;  // below the furniture folder
  std::string name;
  std::vector<TMmBox> boards;
  std::vector<TMmBox> knobs;
  std::string page;  // the information page, none when empty
};

// The furniture: plain carcasses of boards, each grouped as one piece.
std::vector<TElement> Furniture() {
  // Board thickness of the carcasses. A board between two sides is the full width less 2 * t, for
  // example 1000 - 36 = 964 in the wardrobe. The order of the pushes below matters, because Run
  // picks pieces for the project and the template by index.
  const double t = 18;
  std::vector<TElement> elements;
  // The legs are 695 high and so end at the underside of the 25 mm top, which starts at 720 - 25.
  elements.push_back({"Столы",
                      "Стол обеденный",
                      {{0, 720 - 25, 0, 1200, 25, 800},
                       {40, 0, 40, 60, 695, 60},
                       {1100, 0, 40, 60, 695, 60},
                       {40, 0, 700, 60, 695, 60},
                       {1100, 0, 700, 60, 695, 60}},
                      {},
                      "<h1>Стол обеденный</h1><p>Столешница 1200 x 800 мм на четырёх ножках.</p>"});
  // The cross panel sits at z 662 to 680, set in 20 mm from the rear edge, and ends at y 700,
  // below the underside of the top at 732.
  elements.push_back({"Столы",
                      "Стол письменный",
                      {{0, 750 - t, 0, 1400, t, 700},
                       {0, 0, 0, t, 750 - t, 700},
                       {1400 - t, 0, 0, t, 750 - t, 700},
                       {t, 300, 680 - t, 1400 - 2 * t, 400, t}},
                      {},
                      ""});
  // The front legs stop under the seat at 430. The rear ones go on to 900 and hold the back, which
  // fills the 360 mm between them from x 40 to 400.
  elements.push_back({"Стулья",
                      "Стул",
                      {{0, 450 - 20, 0, 440, 20, 420},
                       {0, 0, 0, 40, 430, 40},
                       {400, 0, 0, 40, 430, 40},
                       {0, 0, 380, 40, 900, 40},
                       {400, 0, 380, 40, 900, 40},
                       {40, 600, 390, 360, 250, 20}},
                      {},
                      "<h1>Стул</h1><p>Стул со спинкой.</p>"});
  elements.push_back({"Стулья",
                      "Табурет",
                      {{0, 430, 0, 350, 20, 350},
                       {0, 0, 0, 35, 430, 35},
                       {315, 0, 0, 35, 430, 35},
                       {0, 0, 315, 35, 430, 35},
                       {315, 0, 315, 35, 430, 35}},
                      {},
                      ""});
  // The two doors share the inner width, x 18 to 500 and 500 to 982, and stand between the bottom
  // board's upper face at 118 and the top board's lower face at 2082. The knobs have negative z,
  // so they stick out in front of the doors.
  elements.push_back({"Шкафы",
                      "Шкаф платяной",
                      {{0, 0, 0, t, 2100, 600},
                       {1000 - t, 0, 0, t, 2100, 600},
                       {t, 2100 - t, 0, 1000 - 2 * t, t, 600},
                       {t, 100, 0, 1000 - 2 * t, t, 600},
                       {t, 100, 600 - 4, 1000 - 2 * t, 2000 - t, 4},
                       {t, 100 + t, 0, 500 - t, 2000 - 2 * t, t},
                       {500, 100 + t, 0, 500 - t, 2000 - 2 * t, t}},
                      {{450, 1000, -30, 30, 30, 30}, {520, 1000, -30, 30, 30, 30}},
                      "<h1>Шкаф платяной</h1><p>Двухдверный шкаф 1000 x 2100 x 600 мм.</p>"});
  // Shelves start at y 0, 600, 1200 and 1782. The last is placed from the top down so that it ends
  // flush with the 1800 mm sides.
  elements.push_back({"Шкафы",
                      "Стеллаж",
                      {{0, 0, 0, t, 1800, 350},
                       {800 - t, 0, 0, t, 1800, 350},
                       {t, 0, 0, 800 - 2 * t, t, 350},
                       {t, 600, 0, 800 - 2 * t, t, 350},
                       {t, 1200, 0, 800 - 2 * t, t, 350},
                       {t, 1800 - t, 0, 800 - 2 * t, t, 350}},
                      {},
                      ""});
  // The side rails run between the end boards, 2040 - 36 = 2004 long. The last box is the lying
  // surface, 1604 x 2004, rising from 250 to 450 and so 150 above the rails.
  elements.push_back({"Кровати",
                      "Кровать двуспальная",
                      {{0, 0, 0, 1640, 300, t},
                       {0, 0, 2040 - t, 1640, 900, t},
                       {0, 0, t, t, 300, 2040 - 2 * t},
                       {1640 - t, 0, t, t, 300, 2040 - 2 * t},
                       {t, 250, t, 1640 - 2 * t, 200, 2040 - 2 * t}},
                      {},
                      "<h1>Кровать двуспальная</h1><p>Спальное место 1600 x 2000 мм.</p>"});
  elements.push_back({"Кровати",
                      "Тумба прикроватная",
                      {{0, 0, 0, t, 500, 400},
                       {450 - t, 0, 0, t, 500, 400},
                       {t, 500 - t, 0, 450 - 2 * t, t, 400},
                       {t, 0, 0, 450 - 2 * t, t, 400},
                       {t, t, 0, 450 - 2 * t, 500 - 2 * t, t}},
                      {{210, 380, -25, 30, 30, 25}},
                      ""});
  // The body starts 100 above the floor and ends at 820, exactly where the 38 mm worktop begins.
  // The worktop is 600 deep and reaches 40 mm further back than the sides.
  elements.push_back({"Кухня",
                      "Шкаф нижний",
                      {{0, 100, 0, t, 720, 560},
                       {600 - t, 100, 0, t, 720, 560},
                       {t, 100, 0, 600 - 2 * t, t, 560},
                       {0, 820, 0, 600, 38, 600},
                       {t, 100, 0, 600 - 2 * t, 720, t}},
                      {{285, 700, -25, 30, 30, 25}},
                      "<h1>Шкаф нижний</h1><p>Кухонный модуль 600 мм со столешницей.</p>"});
  elements.push_back({"Кухня",
                      "Шкаф навесной",
                      {{0, 0, 0, t, 720, 300},
                       {600 - t, 0, 0, t, 720, 300},
                       {t, 0, 0, 600 - 2 * t, t, 300},
                       {t, 720 - t, 0, 600 - 2 * t, t, 300},
                       {t, t, 0, 600 - 2 * t, 720 - 2 * t, t}},
                      {{285, 60, -25, 30, 30, 25}},
                      ""});
  // The rounded part stands on the worktop: its y of 858 is 820 + 38, and x 370 to 430 centres it
  // on the 800 mm width.
  elements.push_back({"Кухня",
                      "Мойка",
                      {{0, 100, 0, t, 720, 560},
                       {800 - t, 100, 0, t, 720, 560},
                       {0, 820, 0, 800, 38, 600},
                       {t, 100, 0, 800 - 2 * t, 720, t}},
                      {{370, 858, 250, 60, 120, 60}},
                      ""});
  // These are thick blocks rather than boards, yet AddBoard still finds a face for each: the seat
  // gets Bottom, the back gets Back, and the 200 x 200 x 700 arms get Left by the tie rule.
  elements.push_back({"Диваны",
                      "Диван",
                      {{0, 0, 0, 2000, 420, 900},
                       {0, 420, 700, 2000, 400, 200},
                       {0, 420, 0, 200, 200, 700},
                       {1800, 420, 0, 200, 200, 700}},
                      {},
                      "<h1>Диван</h1><p>Трёхместный диван.</p>"});
  return elements;
}

// Single parts without folder or page, so Build leaves them ungrouped and SaveElement writes no
// HTML for them.
std::vector<TElement> Elements() {
  return {{"", "Щит", {{0, 0, 0, 600, 16, 400}}, {}, ""},
          {"", "Полка", {{0, 0, 0, 800, 22, 250}}, {}, ""},
          {"", "Фасад", {{0, 0, 0, 396, 716, 18}}, {}, ""},
          {"", "Ручка-кнопка", {}, {{0, 0, 0, 30, 30, 25}}, ""}};
}

// Turns the millimetre boxes into parts in a fresh container and returns it with everything
// selected, which SaveElement relies on because it saves the selection.
TStreamablePtr<TContainer> Build(const TElement& element) {
  TStreamablePtr<TContainer> container(make<TContainer>(false));
  for (const TMmBox& board : element.boards) AddBoard(*container, board);
  for (const TMmBox& knob : element.knobs) AddKnob(*container, knob);
  container->selectAll();
  // A lone part stays as it is; the bedside cabinet, with five boards and one knob, becomes one
  // group.
  if (element.boards.size() + element.knobs.size() > 1) container->group();
  // Selecting again makes the saved selection independent of what group() leaves selected.
  container->selectAll();
  return container;
}

// Creates missing parent folders and replaces an existing file. Binary mode matters: it keeps the
// line ends as given and lets SaveIcon pass raw bytes through a string.
void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Title and body go in as they stand, so the body may carry tags and both must be UTF-8 to match
// the declared charset.
void WritePage(const fs::path& file, const std::string& title, const std::string& body) {
  WriteText(file, "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
                      "</title></head>\n<body>" + body + "</body></html>\n");
}

// The model and its page share folder and stem and differ only in extension. An empty page text
// means no HTML file.
void SaveElement(const fs::path& folder, const TElement& element) {
  fs::create_directories(folder);
  const TStreamablePtr<TContainer> container = Build(element);
  container->saveSelectsToFile((folder / (element.name + ".meb")).string(), false);
  if (!element.page.empty()) WritePage(folder / (element.name + ".html"), element.name, element.page);
}

// A picture of the pattern: 0 stripes, 1 checks, 2 rings, 3 grain, 4 tiles, 5 gradient.
TDIBHolder Pattern(int kind, int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Three bytes a pixel. The kind decides only how much is subtracted from the colour, so the
  // given r, g, b is the lightest tone in the picture.
  TDIBHolder dib = CreateDIB(width, height, 3);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* line = dib->scanLine(y);
    for (int x = 0; x < width; ++x) {
      int shade = 0;
      switch (kind) {
        case 0:
          // Vertical stripes 16 pixels wide: x 0 to 15 keeps the colour, x 16 to 31 is 40 darker.
          shade = (x / 16) % 2 ? 40 : 0;
          break;
        case 1:
          // The pixel (40, 10) has the cell sum 1 + 0, which is odd, so it is darkened.
          shade = ((x / 32) + (y / 32)) % 2 ? 50 : 0;
          break;
        case 2:
          // Works on the squared distance from the centre, so no root is needed. Borders fall at
          // radius 20, about 28 and about 35, and the rings get narrower outwards.
          shade =
              ((x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2)) / 400 % 2 ? 35 : 0;
          break;
        case 3:
          // Gives 0 to 28. Each row shifts the value by 7 before wrapping, so x 0 in row 5 gives
          // 35 % 29 = 6.
          shade = (y * 7 + (x % 23)) % 29;
          break;
        case 4:
          // The first 4 pixels of each 64 in both directions form the dark joints.
          shade = (x % 64 < 4 || y % 64 < 4) ? 90 : 0;
          break;
        default:
          // Kind 5 and other unlisted numbers land here. At width 256 the shade grows from 0 at
          // the left edge to 59 at the right.
          shade = x * 60 / width;
          break;
      }
      // Stops at 0: a channel of 80 with shade 90 becomes 0, where a plain byte subtraction would
      // wrap to 246.
      const auto darker = [&](std::uint8_t c) {
        return static_cast<std::uint8_t>(c > shade ? c - shade : 0);
      };
      // Blue comes first in the scan line, then green and red.
      line[x * 3 + 0] = darker(b);
      line[x * 3 + 1] = darker(g);
      line[x * 3 + 2] = darker(r);
    }
  }
  return dib;
}

// The extension alone picks the encoder. The comparison is case-sensitive and the fallback is BMP,
// so a name ending in .PNG would get BMP content.
void SavePicture(const fs::path& file, const TDIB& dib) {
  TFileStream stream(file.string(), TFileMode::fmCreate);
  const std::string extension = file.extension().string();
  if (extension == ".png") {
    WritePNGImage(stream, dib);
  } else if (extension == ".jpg" || extension == ".jpeg") {
    WriteJPEGImage(stream, dib);
  } else {
    WriteBMPImage(stream, dib);
  }
}

void SaveMaterials(const fs::path& folder) {
  struct TMaterial {
    const char* file;
    int kind;
    std::uint8_t r, g, b;
    // These three go only into textures.ini; the pictures are all 256 x 192 pixels whatever xmm
    // and ymm say.
    int xmm, ymm, priceID;
  };
  const TMaterial materials[] = {
      {"Дуб.bmp", 3, 190, 140, 80, 2800, 2070, 1},           {"Орех.jpg", 3, 120, 80, 50, 2800, 2070, 2},
      {"Белый глянец.png", 5, 245, 245, 240, 2800, 2070, 3}, {"Плитка.bmp", 4, 220, 220, 210, 300, 300, 4},
      {"Ткань.jpg", 1, 90, 110, 160, 1400, 1000, 5},         {"Камень.png", 2, 150, 150, 140, 600, 600, 6},
  };
  // Needed before the loop, because SavePicture opens its file without creating folders.
  fs::create_directories(folder);
  std::string ini;
  for (const TMaterial& m : materials) {
    SavePicture(folder / m.file, *Pattern(m.kind, 256, 192, m.r, m.g, m.b));
    // One section per picture, headed by the same file name the picture was saved under:
    // [Дуб.bmp], xmm=2800, ymm=2070, priceID=1. Renaming a table entry therefore changes both
    // together.
    ini += std::string("[") + m.file + "]\r\nxmm=" + std::to_string(m.xmm) +
           "\r\nymm=" + std::to_string(m.ymm) + "\r\npriceID=" + std::to_string(m.priceID) + "\r\n";
  }
  WriteText(folder / "textures.ini", ini);
}

// An icon file of one 32-bit picture (BMP form), the picture a cross on a disc of the colour.
void SaveIcon(const fs::path& file, std::uint8_t r, std::uint8_t g, std::uint8_t b, bool cross) {
  // 32 fits the one-byte size fields of the icon directory, and a mask row of 32 bits is exactly 4
  // bytes, so no row padding is needed.
  const int size = 32;
  std::string pixels;
  // Rows are stored bottom-up, as the BMP form expects.
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      // Doubled coordinates put the centre between pixels without fractions: x 0 gives -31 and x
      // 31 gives 31, so the picture is symmetric.
      const int dx = 2 * x - size + 1;
      const int dy = 2 * y - size + 1;
      const bool inside = dx * dx + dy * dy < size * size;
      // Without the cross the mark is a horizontal bar: dy is odd, so only -3 to 3 passes, which
      // is the four rows 14 to 17.
      const bool mark = cross ? (std::abs(dx - dy) < 5 || std::abs(dx + dy) < 5) : (std::abs(dy) < 5);
      // The limit is 32 * 6 / 10 = 19, so the mark spans x 7 to 24 and stops short of the disc's
      // edge.
      const bool white = inside && mark && std::abs(dx) < size * 6 / 10;
      pixels += static_cast<char>(white ? 255 : b);
      pixels += static_cast<char>(white ? 255 : g);
      pixels += static_cast<char>(white ? 255 : r);
      // Alpha is 0 outside the disc, which makes the corners transparent.
      pixels += static_cast<char>(inside ? 255 : 0);
    }
  }
  // One bit a pixel, 128 bytes, all zero: the mask hides nothing and transparency is left to the
  // alpha bytes.
  const std::string mask(size * size / 8, '\0');
  std::string data;
  // Low byte first, as the icon format requires; u32 builds on it by writing the low half first.
  const auto u16 = [&](std::uint32_t v) {
    data += static_cast<char>(v & 0xFF), data += static_cast<char>(v >> 8);
  };
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  // The 40-byte header, 4096 bytes of colour and 128 of mask: 4264.
  const std::uint32_t imageSize = 40 + static_cast<std::uint32_t>(pixels.size() + mask.size());
  u16(0), u16(1), u16(1);  // icon directory, one picture
  data += static_cast<char>(size), data += static_cast<char>(size), data += '\0', data += '\0';
  u16(1), u16(32), u32(imageSize), u32(6 + 16);                // planes, bits, size, offset
  u32(40), u32(size), u32(size * 2), u16(1), u16(32), u32(0);  // header: colour and mask halves
  u32(static_cast<std::uint32_t>(pixels.size() + mask.size())), u32(0), u32(0), u32(0), u32(0);
  data += pixels;
  data += mask;
  WriteText(file, data);
}

// Finds a folder by its setting key and places its default name under the program folder. A key
// that is not in the table is used as the folder name itself.
fs::path KnownFolder(const fs::path& program, std::string_view key) {
  for (const TKnownFolder& folder : KnownFolders())
    if (folder.settingKey == key) return program / std::string(folder.defaultFolder);
  return program / std::string(key);
}

// Run calls this before anything else, so the class and factory registries are filled before parts
// are created or written.
void Register() {
  RegisterVersionClasses();
  RegisterViewClasses();
  RegisterPropertySetFactory();
  RegisterDimensionFactories();
  RegisterShapeClasses();
  RegisterFlatShapeClass();
  RegisterMeshDataFactory();
  RegisterMeshFactories();
  RegisterMeshedShapeClass();
  RegisterRoomClass();
  RegisterProjectInfoClasses();
  RegisterPriceInfoClasses();
  RegisterViewFactory();
  RegisterGroupClass();
}

// Places the boards of several pieces in one container, side by side along x. The step is fixed
// and not taken from the piece widths, so offset must be at least the width of each piece that has
// another after it.
void SaveProject(const fs::path& file, const std::vector<TElement>& pieces, double offset) {
  fs::create_directories(file.parent_path());
  TStreamablePtr<TContainer> container(make<TContainer>(false));
  double x = 0;
  for (const TElement& piece : pieces) {
    // Taken by value, because the shift in x must not change the shared furniture list.
    for (TMmBox board : piece.boards) {
      board.x += x;
      AddBoard(*container, board);
    }
    x += offset;
  }
  container->saveToFile(file.string(), false, false);
}

int Run(const fs::path& program) {
  Register();
  // Kept in a variable because the project and the template below reuse entries of the same list.
  const std::vector<TElement> furniture = Furniture();
  const fs::path furnitureFolder = KnownFolder(program, "furnitures");
  for (const TElement& element : furniture) SaveElement(furnitureFolder / element.folder, element);
  SaveIcon(furnitureFolder / "Кухня" / "FOLDER.ICO", 200, 120, 40, false);
  for (const TElement& element : Elements()) SaveElement(KnownFolder(program, "elements"), element);
  SaveMaterials(KnownFolder(program, "materials"));
  // Indexes 8, 9 and 10 are the three kitchen pieces, 600, 600 and 800 wide; a step of 800 starts
  // them at x 0, 800 and 1600. Inserting furniture earlier in the list shifts these numbers.
  SaveProject(KnownFolder(program, "projects") / "Кухня.sto", {furniture[8], furniture[9], furniture[10]},
              800);
  // Indexes 6 and 7 are the bed and the bedside cabinet. The bed is 1640 wide, so a step of 1800
  // leaves a gap of 160.
  SaveProject(KnownFolder(program, "templates") / "Спальня.sto", {furniture[6], furniture[7]}, 1800);
  SaveIcon(program / "empty.ico", 160, 160, 160, false);
  SaveIcon(program / "error.ico", 200, 30, 30, true);
  return 0;
}

}  // namespace
}  // namespace quorix

// Exit codes: 0 when the library was written, 1 when an exception stopped it, 2 for a wrong
// argument count. Files written before an exception stay on disk.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sample_library <program folder>\n";
    return 2;
  }
  try {
    return quorix::Run(argv[1]);
  } catch (const std::exception& error) {
    std::cerr << "make_sample_library: " << error.what() << '\n';
    return 1;
  }
}
