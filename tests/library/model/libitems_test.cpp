/*
 * Exercises the cache of library items and the item types behind the library view: lookup,
 * reference counts, renaming, sorting, captions and pictures. Tests of the cache alone use made-up
 * paths, while those that rename or load items write real files into a temporary folder first. The
 * cache, its size and the death counter are globals, so a guard object empties the cache before
 * and after a test that uses it. Each acquire is matched by a release while that guard is still
 * alive.
 */
#include "library/model/libitems.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "library/model/library_view_intf.h"
#include "scene/container/figures_container.h"
#include "scene/parts/parts_flat.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

using testing::TTempFolder;

// An owner-drawn item that counts its deaths and can pretend to delete its file.
int gFreed = 0;
class TCountedItem : public TOwnerDrawItem {
 public:
  using TOwnerDrawItem::TOwnerDrawItem;
  // Runs whichever code frees the item, so a test can tell from the counter whether a release kept
  // the object or destroyed it.
  ~TCountedItem() override { ++gFreed; }
  // Reports success without touching the disk, which lets deleteItem be tested on paths that do
  // not exist.
  bool deleteFile() override { return true; }
  static TLibraryColumns classColumns() { return TLibraryItem::classColumns(); }
  static TLibraryDetails classDetails() { return TLibraryItem::classDetails(); }
};

// A cache of the size for one test; the program's default afterwards.
class CacheOfSize {
 public:
  // The order matters: the old cache goes first and the counter is zeroed last, so items left by
  // an earlier test are not counted as deaths in this one.
  explicit CacheOfSize(std::int32_t size) {
    ReleaseLibraryCache();
    LibraryCacheSize = size;
    gFreed = 0;
  }
  // Items still cached die here and raise the counter once more, so the tests check it before the
  // guard leaves scope.
  ~CacheOfSize() {
    ReleaseLibraryCache();
    LibraryCacheSize = 500;
  }
  // Asks for the instance at each use, so no pointer is held across a ReleaseLibraryCache call.
  ILibraryCache* operator->() const { return LibraryCacheInstance(); }
};

TEST(LibraryCache, KeepsReleasesAndFreesItemsAsItsSizeSays) {
  {
    const CacheOfSize cache(500);
    TLibraryItem* first = cache->acquire("/lib/chair.meb", LibraryItemClass<TCountedItem>);
    TLibraryItem* second = cache->acquire("/lib/chair.meb", LibraryItemClass<TCountedItem>);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getRefCount(), 2);
    TLibraryItem::release(second);
    EXPECT_EQ(first->getRefCount(), 1);
    // This acquire takes the count from 1 back to 2, hence the two releases below. They bring it
    // to 0, and the object stays alive only because the cache has room for it.
    EXPECT_EQ(cache->acquire("/lib/chair.meb", LibraryItemClass<TCountedItem>), first);
    TLibraryItem::release(first);
    TLibraryItem::release(first);
    EXPECT_EQ(gFreed, 0) << "a released item is kept";
    TLibraryItem* again = cache->acquire("/lib/chair.meb", LibraryItemClass<TCountedItem>);
    EXPECT_EQ(again, first) << "and handed out again";
    TLibraryItem::release(again);
  }
  {
    const CacheOfSize cache(0);
    TLibraryItem::release(cache->acquire("/lib/chair.meb", LibraryItemClass<TCountedItem>));
    EXPECT_EQ(gFreed, 1) << "size 0 frees at once";
  }
  {
    // Three items are released in turn and one may stay, so 3 - 1 = 2 are freed. Which one stays
    // is not checked.
    const CacheOfSize cache(1);
    for (const char* name : {"/lib/a.meb", "/lib/b.meb", "/lib/c.meb"})
      TLibraryItem::release(cache->acquire(name, LibraryItemClass<TCountedItem>));
    EXPECT_EQ(gFreed, 2) << "size 1 keeps at most one";
  }
  {
    const CacheOfSize cache(500);
    TLibraryItem* item = cache->acquire("/lib/bed.meb", LibraryItemClass<TCountedItem>);
    // Deleting does not drop the caller's reference, so a release must still follow. With room for
    // 500 items that release would normally keep the object; the deletion makes it free it.
    EXPECT_TRUE(TLibraryItem::deleteItem(item));
    TLibraryItem::release(item);
    EXPECT_EQ(gFreed, 1) << "a deleted item is never kept";
    // Null is accepted by both calls: release ignores it and deleteItem answers false.
    TLibraryItem::release(nullptr);
    EXPECT_FALSE(TLibraryItem::deleteItem(nullptr));
  }
}

TEST(LibraryCache, NamesDifferingInCaseAreTwoItemsAndLookUpsAreExact) {
  const CacheOfSize cache(500);
  TLibraryItem* upper = cache->acquire("/lib/Chair.meb", LibraryItemClass<TCountedItem>);
  TLibraryItem* lower = cache->acquire("/lib/chair.meb", LibraryItemClass<TCountedItem>);
  TLibraryItem* table = cache->acquire("/lib/table.meb", LibraryItemClass<TCountedItem>);
  EXPECT_NE(upper, lower);
  EXPECT_EQ(cache->acquire("/lib/Chair.meb", LibraryItemClass<TCountedItem>), upper);
  EXPECT_EQ(cache->acquire("/lib/chair.meb", LibraryItemClass<TCountedItem>), lower);
  // One release for each acquire: two for each spelling of the chair and one for the table.
  for (TLibraryItem* item : {upper, upper, lower, lower, table}) TLibraryItem::release(item);
}

TEST(LibraryItems, ARefusedRenameKeepsTheNameAndTheCacheOrder) {
  const TTempFolder folder;
  const std::string chair = folder.write("chair.meb", "chair");
  const std::string table = folder.write("table.meb", "table");
  // Declared after the folder and so destroyed before it: the cached items are gone when their
  // files are removed.
  const CacheOfSize cache(500);
  TLibraryItem* item = cache->acquire(chair, LibraryItemClass<TFurnitureItem>);
  TLibraryItem* other = cache->acquire(table, LibraryItemClass<TFurnitureItem>);
  EXPECT_FALSE(item->setFileName(table)) << "an existing file is never replaced";
  // A name that leads into a folder that does not exist is refused too.
  EXPECT_FALSE(item->setPureName("missing/folder/x"));
  EXPECT_EQ(item->getFileName(), chair);
  // Both old names must still find the same objects. Had the refused rename moved the item within
  // the cache, one of these lookups would miss it.
  EXPECT_EQ(cache->acquire(chair, LibraryItemClass<TFurnitureItem>), item);
  EXPECT_EQ(cache->acquire(table, LibraryItemClass<TFurnitureItem>), other);
  for (TLibraryItem* each : {item, item, other, other}) TLibraryItem::release(each);
}

TEST(LibraryItems, ARenameTakesTheHtmlPagesAlongAndIsRefusedWhenOneIsInTheWay) {
  const TTempFolder folder;
  const std::string chair = folder.write("chair.meb", "chair");
  folder.write("chair.html", "page");
  folder.write("chair.htm", "old page");
  folder.write("stool.htm", "somebody's page");
  const CacheOfSize cache(500);
  TLibraryItem* item = cache->acquire(chair, LibraryItemClass<TFurnitureItem>);
  // There is no stool.meb, so the page alone blocks the rename. It has to be noticed before
  // anything moves: chair.html is still in place afterwards, not half renamed.
  EXPECT_FALSE(item->setPureName("stool")) << "stool.htm would be replaced";
  EXPECT_TRUE(std::filesystem::exists(folder.file("chair.html")));
  EXPECT_EQ(item->getPureName(), "chair");
  EXPECT_TRUE(item->setPureName("armchair"));
  EXPECT_EQ(item->getFileName(), folder.file("armchair.meb"));
  for (const char* name : {"armchair.meb", "armchair.html", "armchair.htm", "stool.htm"})
    EXPECT_TRUE(std::filesystem::exists(folder.file(name))) << name;
  EXPECT_FALSE(std::filesystem::exists(folder.file("chair.html")));
  // A successful rename must also file the item under its new path, or this lookup would build a
  // second item. The count is now 2.
  EXPECT_EQ(cache->acquire(folder.file("armchair.meb"), LibraryItemClass<TFurnitureItem>), item);
  TLibraryItem::release(item);
  TLibraryItem::release(item);
}

TEST(LibraryItems, FoldersSortFirstInBothDirections) {
  // The names are chosen against the result: by name alone zzz would come after aaa. Reversing
  // turns round the order of two files, but not that of a folder and a file.
  TDirectoryItem folder("/lib/zzz");
  TFurnitureItem file("/lib/aaa.meb");
  for (const bool reverse : {false, true}) {
    EXPECT_LT(folder.compare(file, 0, reverse), 0);
    EXPECT_GT(file.compare(folder, 0, reverse), 0);
  }
  TFurnitureItem later("/lib/bbb.meb");
  EXPECT_LT(file.compare(later, 0, false), 0);
  EXPECT_GT(file.compare(later, 0, true), 0);
  // Items of different classes have no order on this column, so the comparison throws instead of
  // returning a number.
  EXPECT_THROW(file.compareColumn(TMaterialItem("/lib/oak.bmp"), 1), EInvalidCast);
}

TEST(LibraryViewTypes, IconSizesExtensionsAndItemClasses) {
  struct TCase {
    std::int32_t pixels;
    TLibraryIconSize size;
  };
  // A size between two steps goes up to the next: 33 no longer fits 32 and gives 48. Zero and
  // negative sizes give the smallest step, and sizes beyond the largest stay at 128.
  for (const TCase& test : {TCase{-5, TLibraryIconSize::is_32}, TCase{0, TLibraryIconSize::is_32},
                            TCase{33, TLibraryIconSize::is_48}, TCase{81, TLibraryIconSize::is_128},
                            TCase{100, TLibraryIconSize::is_128}, TCase{500, TLibraryIconSize::is_128}})
    EXPECT_EQ(LibraryIconSizeIndex(test.pixels), test.size) << test.pixels;
  EXPECT_TRUE(HasObjectTypeExtension(TObjectType::otMaterial, "/lib/oak.jpeg"));
  EXPECT_TRUE(HasObjectTypeExtension(TObjectType::otFurniture, "/lib/sofa.ldd"));
  // The case of the extension does not matter.
  EXPECT_TRUE(HasObjectTypeExtension(TObjectType::otFurniture, "/lib/sofa.MEB"));
  EXPECT_FALSE(HasObjectTypeExtension(TObjectType::otFurniture, "/lib/oak.jpeg"));
  TMaterialItem material("/lib/oak.png");
  TFurnitureItem element("/lib/sofa.meb");
  EXPECT_TRUE(ObjectTypeItemClass(TObjectType::otMaterial).isInstance(&material));
  EXPECT_FALSE(ObjectTypeItemClass(TObjectType::otMaterial).isInstance(&element));
  EXPECT_EQ(ObjectTypeItemClass(TObjectType::otFurniture).columns().size(), 5u);
  EXPECT_EQ(TabObjectType(TLibraryTabKind::ltMaterials), TObjectType::otMaterial);
  // The templates tab has no object type of its own and shares the one for furniture.
  EXPECT_EQ(TabObjectType(TLibraryTabKind::ltTemplates), TObjectType::otFurniture);
}

// A picture with two colours, so that a thumbnail of it is never one colour.
void WritePicture(const std::string& fileName, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(200, 120, 40));
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, QColor(30, 60, 90));
  // ASSERT_TRUE returns from the function it stands in, so this helper must be void. A failed save
  // marks the test as failed, but the caller carries on.
  ASSERT_TRUE(image.save(QString::fromStdString(fileName), "BMP"));
}

TEST(LibraryItems, MaterialCaptionsFollowTheTextureSettings) {
  const TTempFolder folder;
  // Each section is named after a picture file. The sizes are in millimetres, and glass picks the
  // transparency captions checked below.
  folder.write("textures.ini",
               "[clear.bmp]\nxmm=600\nymm=400\nglass=0\n[glass.bmp]\nglass=1\n[stone.bmp]\nglass=2\n");
  struct TCase {
    const char* name;
    const char* column;
    const char* detail;
  };
  for (const TCase& test : {TCase{"clear.bmp", "-", ""}, TCase{"glass.bmp", "+", "Прозрачность"},
                            TCase{"stone.bmp", "", "Непрозрачный"}}) {
    SCOPED_TRACE(test.name);
    WritePicture(folder.file(test.name), 300, 100);
    TMaterialItem item(folder.file(test.name));
    // Before load the name is the only caption; the other six come with the loaded data.
    EXPECT_EQ(
        item.getColumnCaptions(),
        TLibraryColumnCaptions{test.name == std::string("clear.bmp") ? "clear" : item.getDisplayName()});
    EXPECT_TRUE(item.load(nullptr));
    const TLibraryColumnCaptions captions = item.getColumnCaptions();
    ASSERT_EQ(captions.size(), 7u);
    EXPECT_EQ(captions[3], test.column);
    EXPECT_EQ(captions[6], test.detail);
    // Captions 1 and 2 are the two sizes, and caption 5 joins them into one text.
    EXPECT_EQ(captions[5], captions[1] + " x " + captions[2]);
    EXPECT_EQ(item.getImage().width(), 256);
    // The longer side is scaled down to 256 and the other follows: 100 * 256 / 300 = 85.3, which
    // gives 85.
    EXPECT_EQ(item.getImage().height(), 85);
  }
  TMaterialItem clear(folder.file("clear.bmp"));
  clear.load(nullptr);
  // The size comes from the settings, not from the pixels: xmm=600 becomes 0.6 metres.
  EXPECT_DOUBLE_EQ(clear.getXSize(), 0.6);
  EXPECT_DOUBLE_EQ(clear.getYSize(), 0.4);
}

// An element file of one board, 600 x 20 x 400 mm, and the picture rendered of it.
TEST(LibraryItems, AnElementLoadsItsSizesAndAPictureAndACutCopyShowsTheErrorPlaceholder) {
  const TTempFolder folder;
  const std::string board = folder.file("board.meb");
  {
    // The braces end the container's life before the item reads the file back, so the item depends
    // on the saved bytes alone.
    TStreamablePtr<TContainer> container(make<TContainer>(false));
    auto* part = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom));
    part->setOwner(container.get());
    part->setParent(container.get());
    // The save below writes the selection, so the board has to be selected first.
    container->selectAll();
    container->saveSelectsToFile(board, false);
  }
  TFurnitureItem item(board);
  EXPECT_EQ(item.getColumnCaptions().size(), 1u);
  ASSERT_TRUE(item.load(nullptr));
  const TLibraryColumnCaptions captions = item.getColumnCaptions();
  ASSERT_EQ(captions.size(), 6u);
  EXPECT_EQ(captions[5], captions[1] + " x " + captions[2] + " x " + captions[3]);
  EXPECT_GT(item.getSizeX(), 0);
  ASSERT_FALSE(item.getImage().isNull());
  // Sampling every fourth pixel both ways is enough here: a second colour means that something was
  // drawn on the background.
  std::set<QRgb> colours;
  for (int y = 0; y < item.getImage().height(); y += 4)
    for (int x = 0; x < item.getImage().width(); x += 4) colours.insert(item.getImage().pixel(x, y));
  EXPECT_GT(colours.size(), 1u) << "the picture shows the board";

  // Read in binary mode so that the copy is exact up to the cut. The stream closes when the lambda
  // returns.
  const std::string bytes = [&] {
    std::ifstream in(board, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const std::string cut = folder.write("cut.meb", bytes.substr(0, bytes.size() / 2));
  TFurnitureItem broken(cut);
  EXPECT_ANY_THROW(broken.load(nullptr));
  TLibraryImageList images(48, 48);
  // The empty image takes index 0, so the placeholder added for the failed item lands at 1 and the
  // list ends with two pictures.
  const std::int32_t empty = AddEmptyImage(images);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(broken.getImages(0, images), 1) << "the error placeholder";
  EXPECT_EQ(images.getCount(), 2);
}

}  // namespace
}  // namespace quorix
