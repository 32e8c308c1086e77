/*
 * Checks the texture cache, the settings and images of its textures, and the built-in textures. A
 * stored name is resolved inside the materials folder to one shared texture, which reads its
 * settings from the textures.ini beside it and its pixels on demand. The cache lists textures
 * without keeping them alive, except between lock and unlock. Refreshing drops loaded data, so
 * tests first read a value, then change the disk, then refresh. The cache, the statistics and the
 * built-in textures are shared state, so hooks installed by a test are taken out again.
 */
#include "scene/materials/renderer_textures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/base/update.h"
#include "platform/program_files.h"
#include "scene/materials/papi_math_texture_matrix.h"
#include "scene/materials/renderer_textures_stats.h"
#include "texture_fixture.h"

namespace quorix {
namespace {

using testing::TextureTest;
using testing::TListening;
using testing::WriteImage;

// Stands in for asking the user about a missing file. With an empty replacement it declines and
// leaves the name alone; otherwise it rewrites the caller's name and returns true.
class TSubstitute final : public Implements<TSafeInterfacedObject, ITextureSubstitute> {
 public:
  bool substitute(std::string& name) override {
    // Recorded before the name is overwritten, so the list shows what was asked for and not the
    // answer.
    asked.push_back(name);
    if (replacement.empty()) return false;
    name = replacement;
    return true;
  }
  void resetChoices() override { ++resets; }

  std::vector<std::string> asked;
  std::string replacement;
  int resets = 0;
};

class TextureCache : public TextureTest {};

TEST_F(TextureCache, NamesDifferingInCaseOrFormGiveOneTexture) {
  const std::string onDisk = image("Дерево/Дуб.JPG");
  const IPtr<ITexture> first = texture("дерево/ДУБ.jpg");
  ASSERT_TRUE(first);
  // The texture carries the spelling found on disk, not the one asked for. The requests below
  // differ in Cyrillic letter case, backslashes, doubled slashes and dot segments, and all must
  // end at that one name.
  EXPECT_EQ(first->getName(), onDisk);
  EXPECT_EQ(texture(onDisk), first);
  EXPECT_EQ(texture("ДЕРЕВО\\дуб.Jpg"), first);
  EXPECT_EQ(texture(".//Дерево/./x/../Дуб.JPG"), first);
  EXPECT_EQ(texture_cache()->getCount(), 1);
}

TEST_F(TextureCache, MissingFileAsksTheSubstituteOnceThenGivesTheErrorTexture) {
  image("wood/oak.jpg");
  const IPtr<TSubstitute> substitute = make<TSubstitute>();
  texture_cache()->setSubstitute(substitute.get());
  // Installing a substitute already resets its choices once, before any name is asked.
  EXPECT_EQ(substitute->resets, 1);

  // ErrorTexture is filled here, and the comparison below needs it to exist.
  LoadBuiltinTexturesFromResources();
  std::string name = "wood/missing.jpg";
  // The second argument is not a fallback for missing files. It is returned for an empty name, as
  // shown further down; a name that cannot be found gives ErrorTexture.
  EXPECT_EQ(ResolveTextureName(name, DefaultTexture.get()), ErrorTexture);
  EXPECT_EQ(substitute->asked, std::vector<std::string>{"wood/missing.jpg"});

  substitute->replacement = "wood/oak.jpg";
  const IPtr<ITexture> replaced = ResolveTextureName(name, nullptr);
  // The caller's string now holds the replacement, so whoever stores it keeps the new name.
  EXPECT_EQ(name, "wood/oak.jpg");
  EXPECT_EQ(replaced->getName(), material("wood/oak.jpg"));

  std::string empty;
  EXPECT_EQ(ResolveTextureName(empty, DefaultTexture.get()), DefaultTexture);
  texture_cache()->setSubstitute(nullptr);
}

TEST_F(TextureCache, TextureLeavesAtItsLastRelease) {
  image("a.jpg");
  IPtr<ITexture> t = texture("a.jpg");
  EXPECT_EQ(texture_cache()->getCount(), 1);
  t = nullptr;
  // The cache holds no reference of its own while unlocked, so dropping the last outside reference
  // removes the entry.
  EXPECT_EQ(texture_cache()->getCount(), 0);
  EXPECT_TRUE(texture("a.jpg"));  // made again
}

TEST_F(TextureCache, LockKeepsTexturesAndEveryUnlockUnloads) {
  image("a.jpg");
  ITextureCache* cache = texture_cache();
  cache->lock();
  cache->lock();
  IPtr<ITexture> t = texture("a.jpg");
  t->getImage(textureDiffuseMap);  // loads settings and images
  // The raw pointer stays valid only as long as the lock keeps the texture; it must not be used
  // after the outer unlock.
  ITexture* raw = t.get();
  t = nullptr;
  EXPECT_EQ(cache->getCount(), 1);

  // Written after the settings were loaded, so the 70 can only appear if the unlock threw the
  // loaded settings away.
  write("textures.ini", "[a.jpg]\nxmm=70\n");
  cache->unlock();  // nested: still held, but unloaded
  EXPECT_EQ(cache->getCount(), 1);
  EXPECT_EQ(raw->getXSize(), 70);  // the settings were read again

  cache->unlock();
  EXPECT_EQ(cache->getCount(), 0);
}

TEST_F(TextureCache, ReleasedWhileLockedLetsItsTexturesGo) {
  image("a.jpg");
  image("b.jpg");
  texture_cache()->lock();
  // The returned reference is dropped at once, leaving a.jpg held by the lock alone.
  texture("a.jpg");
  const IPtr<ITexture> held = texture("b.jpg");
  ReleaseTextureCache();  // the locked list goes with the cache
  // A texture still referenced outlives the cache it came from, and the next texture_cache() call
  // gives an empty one.
  EXPECT_EQ(held->getName(), material("b.jpg"));
  EXPECT_EQ(texture_cache()->getCount(), 0);
}

TEST_F(TextureCache, RefreshUnloadsByPrefixIgnoringCase) {
  image("wood/a.jpg");
  image("woodland/b.jpg");
  image("stone/c.jpg");
  const IPtr<ITexture> a = texture("wood/a.jpg");
  const IPtr<ITexture> b = texture("woodland/b.jpg");
  const IPtr<ITexture> c = texture("stone/c.jpg");
  // Reading the size loads the settings before the files below exist. Without this step the later
  // values would show a first load and not a refresh.
  for (const IPtr<ITexture>& t : {a, b, c}) ASSERT_EQ(t->getXSize(), 0);
  write("wood/textures.ini", "[a.jpg]\nxmm=1\n");
  write("woodland/textures.ini", "[b.jpg]\nxmm=2\n");
  write("stone/textures.ini", "[c.jpg]\nxmm=3\n");
  TListening listening;

  // The prefix is compared as plain text: "WOOD/" matches wood/a.jpg but not woodland/b.jpg, while
  // "Wood" matches both.
  texture_cache()->refresh(material("WOOD/"));
  EXPECT_EQ(a->getXSize(), 1);
  EXPECT_EQ(b->getXSize(), 0);
  texture_cache()->refresh(material("Wood"));  // no delimiter: the sibling too
  EXPECT_EQ(b->getXSize(), 2);
  EXPECT_EQ(c->getXSize(), 0);
  texture_cache()->refreshAll();
  EXPECT_EQ(c->getXSize(), 3);
  // Listeners receive the prefix in the caller's spelling, and the empty string stands for
  // everything.
  EXPECT_EQ(listening.names(), (std::vector<std::string>{material("WOOD/"), material("Wood"), ""}));
}

TEST_F(TextureCache, NamesLeavingTheMaterialsFolderAreMissing) {
  // A folder beside the materials folder, watched: nothing in it may be read, written or removed.
  const std::string outside = temp.file("outside/");
  WriteImage(outside + "x.jpg", 2, 2);
  testing::TTempFolder::read(outside + "x.jpg");
  std::filesystem::create_directories(outside);
  std::ofstream(outside + "textures.ini") << "[x.jpg]\nxmm=5\n";
  std::ofstream(outside + "textures.default.ini") << "[default]\nymm=5\n";
  ::chmod(outside.c_str(), 0555);  // a write or a removal there would fail loudly as well
  const auto stamp = [&] {
    std::vector<std::string> state;
    for (const auto& entry : std::filesystem::directory_iterator(outside)) {
      struct stat st {};
      ::stat(entry.path().c_str(), &st);
      state.push_back(entry.path().filename().string() + ":" + std::to_string(st.st_size) + ":" +
                      std::to_string(st.st_mtim.tv_nsec));
    }
    // Directory iteration has no defined order, so the entries are sorted to make two snapshots
    // comparable.
    std::sort(state.begin(), state.end());
    return state;
  };
  const std::vector<std::string> before = stamp();
  // A folder's own modification time moves when an entry is added or removed, which catches a file
  // that was created and deleted between the snapshots.
  struct stat dirBefore {};
  ::stat(outside.c_str(), &dirBefore);

  const IPtr<TSubstitute> substitute = make<TSubstitute>();
  texture_cache()->setSubstitute(substitute.get());
  LoadBuiltinTexturesFromResources();
  // The names climb out directly, after a folder that cancels out, or with backslashes. The last
  // one has a null character inside, so its length of 26 is given; a plain literal would end after
  // "x.jpg".
  for (const std::string& name : std::vector<std::string>{
           "../outside/x.jpg", "a/../../outside/x.jpg", "..\\outside\\x.jpg", "wood/../../outside/x.jpg",
           "./../outside/x.jpg", "..", "", std::string("x.jpg\0/../../outside/x.jpg", 26)}) {
    // getTexture can rewrite the string it is given, so it works on a copy that is then compared
    // with the original.
    std::string stored = name;
    EXPECT_FALSE(texture_cache()->getTexture(stored)) << name;
    EXPECT_EQ(stored, name);  // the part keeps its name
  }
  std::string stored = "../outside/x.jpg";
  const IPtr<ITexture> resolved = ResolveTextureName(stored, nullptr);
  EXPECT_EQ(resolved, ErrorTexture);
  EXPECT_EQ(stored, "../outside/x.jpg");
  // Eight names through getTexture, the empty one included, and one through ResolveTextureName.
  EXPECT_EQ(substitute->asked.size(), 9u);  // asked once for each
  texture_cache()->setSubstitute(nullptr);

  // Links inside the folder that lead out of it are not followed.
  std::filesystem::create_directory_symlink(outside, material("away"));
  std::filesystem::create_directories(material("wood"));
  std::filesystem::create_symlink(outside + "x.jpg", material("wood/link.jpg"));
  // The links were made directly on disk, so the two folders that gained an entry are reported
  // before the lookups.
  StoredFolderChanged(material(""));
  StoredFolderChanged(material("wood"));
  for (const char* name : {"away/x.jpg", "AWAY\\x.jpg", "wood/link.jpg"}) EXPECT_FALSE(texture(name)) << name;

  // Settings of a texture in the library are written in the library only.
  image("wood/y.jpg");
  const IPtr<ITexture> inside = texture("wood/../wood/y.jpg");
  ASSERT_TRUE(inside);
  inside->setXSize(99);
  // The section goes into the textures.ini of the image's own folder, under the bare file name,
  // with a byte order mark and CRLF line ends.
  EXPECT_EQ(read("wood/textures.ini"), "\xEF\xBB\xBF[y.jpg]\r\nxmm=99\r\n\r\n");

  EXPECT_EQ(stamp(), before);
  struct stat dirAfter {};
  ::stat(outside.c_str(), &dirAfter);
  EXPECT_EQ(dirAfter.st_mtim.tv_nsec, dirBefore.st_mtim.tv_nsec);
  ::chmod(outside.c_str(), 0755);
}

TEST_F(TextureCache, FullPathOutsideTheFolderGetsTheRootPutInFront) {
  image("tmp/x.jpg");
  // "/tmp/x.jpg" names the library's own tmp/x.jpg, never the system's.
  EXPECT_EQ(texture("/tmp/x.jpg")->getName(), material("tmp/x.jpg"));
}

class Textures : public TextureTest {};

TEST_F(Textures, ChangingASettingWritesTheSectionBeforeReturning) {
  image("wood/oak.jpg");
  const IPtr<ITexture> t = texture("wood/oak.jpg");
  TListening listening;
  // The setter saves and notifies before it returns: the file already has the value and the
  // listener the full texture name on the next lines.
  t->setXSize(600);
  EXPECT_EQ(read("wood/textures.ini"), "\xEF\xBB\xBF[oak.jpg]\r\nxmm=600\r\n\r\n");
  EXPECT_EQ(listening.names(), std::vector<std::string>{material("wood/oak.jpg")});
  EXPECT_EQ(t->getXSize(), 600);

  t->setXSize(600);  // unchanged: nothing goes out
  EXPECT_EQ(listening.names().size(), 1u);

  // While the update lock is held, setters change only memory. The release writes both changes in
  // one go and sends one event, which makes two in total.
  BeginUpdateLock(t.get());
  t->setYSize(300);
  t->setBorder(20);
  EXPECT_EQ(read("wood/textures.ini"), "\xEF\xBB\xBF[oak.jpg]\r\nxmm=600\r\n\r\n");
  EndUpdateLock(t.get());
  EXPECT_EQ(read("wood/textures.ini"), "\xEF\xBB\xBF[oak.jpg]\r\nxmm=600\r\nymm=300\r\nborder=20\r\n\r\n");
  EXPECT_EQ(listening.names().size(), 2u);

  // The border is added once to each dimension and the sum turned into metres: 600 + 20 mm gives
  // 0.62 and 300 + 20 mm gives 0.32.
  const float2 outer = t->getOuterSize();
  EXPECT_DOUBLE_EQ(outer.x, 0.62);
  EXPECT_DOUBLE_EQ(outer.y, 0.32);
  TMaterialData data;
  SetMaterialDataSize(data, t.get());
  EXPECT_EQ(data._size, outer);
}

TEST_F(Textures, SingleKeySectionKeepsEveryOtherDefaultAndSavesBackAlone) {
  image("a.jpg");
  write("textures.ini", "[a.jpg]\r\nxmm=600\r\n");
  const IPtr<ITexture> t = texture("a.jpg");
  EXPECT_EQ(t->getXSize(), 600);
  EXPECT_EQ(t->getYSize(), 0);
  EXPECT_EQ(t->getPriceID(), -1);
  EXPECT_EQ(t->getTransparent(), 2);
  EXPECT_EQ(t->getBorderColor(), 0x808080);
  EXPECT_TRUE(SameMaterialInfo(t->getMaterial(), DefaultMaterialInfo));
  // Forces a save without a change. Only values that differ from the defaults are written, so the
  // file keeps its single key.
  t->changed();
  EXPECT_EQ(read("textures.ini"), "\xEF\xBB\xBF[a.jpg]\r\nxmm=600\r\n\r\n");
}

// Plug-ins ask for the base face; every kind of texture answers it, its own face and its lock,
// and each of them leads back to the one texture.
TEST_F(Textures, EveryKindAnswersItsFacesAndItsLock) {
  image("a.jpg");
  const std::pair<const char*, IPtr<ITexture>> kinds[] = {{"file", texture("a.jpg")},
                                                          {"resource", NewResourceTexture("white")}};
  for (const auto& [kind, t] : kinds) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(t);
    const IPtr<INTexture> base = query<INTexture>(t.get());
    const IPtr<IUpdateLock> lock = query<IUpdateLock>(t.get());
    ASSERT_TRUE(base);
    ASSERT_TRUE(lock);
    // The queried face must be the same address as the direct cast, so that pointers to one
    // texture compare equal however they were obtained.
    EXPECT_EQ(base.get(), static_cast<INTexture*>(t.get()));
    EXPECT_EQ(base->getName(), t->getName());
    EXPECT_EQ(query<ITexture>(base.get()).get(), t.get());
    EXPECT_EQ(query<ITexture>(lock.get()).get(), t.get());
  }
}

TEST_F(Textures, SizesInMetresRoundToMillimetres) {
  image("a.jpg");
  const IPtr<ITexture> t = texture("a.jpg");
  t->setSize({0.6, 0.2});
  EXPECT_EQ(t->getXSize(), 600);
  EXPECT_EQ(t->getYSize(), 200);
  // -0.4 mm rounds to 0 and 2.5 mm to the even 2.
  t->setSize({-0.0004, 0.0025});
  EXPECT_EQ(t->getXSize(), 0);
  EXPECT_EQ(t->getYSize(), 2);  // halves to even
  // There is a single border value, taken from x: 15.5 mm rounds to the even 16, and the 7 in y
  // has no effect.
  t->setBorderSize({0.0155, 7});
  EXPECT_EQ(t->getBorder(), 16);
}

TEST_F(Textures, FailingSaveReportsAndKeepsTheSettings) {
  image("a.jpg");
  // A folder occupying the name of the settings file makes the save fail.
  std::filesystem::create_directories(material("textures.ini/"));  // no file can be written there
  const IPtr<ITexture> t = texture("a.jpg");
  EXPECT_THROW(t->setXSize(20), ETextureSettingsError);
  // The value is set before the save is tried and is not rolled back when that throws, so memory
  // and disk differ afterwards.
  EXPECT_EQ(t->getXSize(), 20);
  EXPECT_TRUE(std::filesystem::is_directory(material("textures.ini")));
}

TEST_F(Textures, GlassOfTheTextureDecidesWhenItSaysSo) {
  image("a.jpg");
  const IPtr<ITexture> t = texture("a.jpg");
  // 0 forces the flag off and 1 forces it on, whatever it was; 2 leaves the caller's flag as it
  // is, and so does a null texture.
  for (const auto& [glass, start, expected] :
       std::vector<std::tuple<int, bool, bool>>{{0, true, false}, {1, false, true}, {2, true, true}}) {
    t->setTransparent(glass);
    bool flag = start;
    ApplyTextureGlass(flag, t.get());
    EXPECT_EQ(flag, expected) << glass;
  }
  bool flag = true;
  ApplyTextureGlass(flag, nullptr);
  EXPECT_TRUE(flag);
}

class TextureImages : public TextureTest {
 protected:
  // Returns the live record; tests copy it by value to get a starting point.
  const TTextureCacheAllocRec& dibs() const { return *texture_cache_stats()->getDibs(); }
};

TEST_F(TextureImages, PixelsLoadOnDemandAndFollowTheirWrappers) {
  image("a.jpg", 8, 4);
  const IPtr<ITexture> t = texture("a.jpg");
  const TTextureCacheAllocRec start = dibs();
  const IPtr<ITextureImage> diffuse = t->getImage(textureDiffuseMap);
  EXPECT_EQ(dibs()._count, start._count);  // nothing loaded yet

  EXPECT_EQ(diffuse->getWidth(), 8);  // measuring loads; the first release keeps the pixels
  EXPECT_EQ(diffuse->getHeight(), 4);
  EXPECT_EQ(dibs()._count, start._count + 1);
  // Four bytes for each pixel: 8 * 4 * 4 = 128.
  EXPECT_EQ(dibs()._allocated, start._allocated + 8 * 4 * 4);
  EXPECT_EQ(dibs()._peek, std::max<std::uint32_t>(start._peek, 8 * 4 * 4));

  IPtr<IDIB> wrapper = diffuse->getDIB();
  ASSERT_TRUE(wrapper->getDIB());
  EXPECT_EQ(wrapper->getDIB()->dibWidth, 8);
  // While a wrapper is alive, asking again gives the same one, so its pixels are loaded and
  // counted once.
  EXPECT_EQ(diffuse->getDIB(), wrapper);
  wrapper = nullptr;  // the second release frees them
  EXPECT_EQ(dibs()._count, start._count);
  EXPECT_EQ(dibs()._allocated, start._allocated);

  wrapper = diffuse->getDIB();  // and the next wrapper loads them again
  EXPECT_EQ(dibs()._count, start._count + 1);
  wrapper = nullptr;
  EXPECT_EQ(dibs()._count, start._count);
  EXPECT_EQ(diffuse->getColor(), (TBGRA{0x80, 0x80, 0x80, 0xFF}));

  texture_cache()->lock();
  // Locking and unlocking with nothing else held also starts the peaks afresh.
  texture_cache()->unlock();
  EXPECT_EQ(dibs()._peek, 0u);
}

TEST_F(TextureImages, ImageHeldAcrossAnUnloadStaysUsable) {
  image("a.jpg", 2, 2);
  IPtr<ITexture> t = texture("a.jpg");
  const IPtr<ITextureImage> held = t->getImage(textureDiffuseMap);
  t = nullptr;  // the image keeps the texture
  EXPECT_EQ(texture_cache()->getCount(), 1);
  // Unloads the texture under an image that is still held; the image must find its pixels again
  // when measured.
  texture_cache()->refreshAll();
  EXPECT_EQ(held->getWidth(), 2);
}

TEST_F(TextureImages, FailedImagesAreInvalidAndNotRetried) {
  image("a.jpg", 3, 3);
  write("bad.jpg", "not an image at all");
  const IPtr<ITexture> bad = texture("bad.jpg");
  // The file exists, so a texture is made; the damage shows only when its image is loaded.
  ASSERT_TRUE(bad);
  const IPtr<ITextureImage> corrupt = bad->getImage(textureDiffuseMap);
  EXPECT_EQ(corrupt->getWidth(), 0);
  // The wrapper itself is not null, only the pixels inside it, so callers have to test the inner
  // pointer.
  EXPECT_FALSE(corrupt->getDIB()->getDIB());
  image("bad.jpg", 5, 5);  // repaired on disk: the image stays invalid until unloaded
  EXPECT_EQ(corrupt->getWidth(), 0);
  EXPECT_EQ(bad->getImage(textureDiffuseMap)->getWidth(), 0);

  const IPtr<ITextureImage> normal = texture("a.jpg")->getImage(textureNormalMap);
  // Without a normal map of its own, the image is named after the folder's default even though
  // that file does not exist either.
  EXPECT_EQ(normal->getName(), material("default.normalmap"));
  EXPECT_EQ(normal->getWidth(), 0);

  LoadBuiltinTexturesFromResources();
  EXPECT_EQ(DefaultTexture->getImage(textureNormalMap)->getWidth(), 0);
}

TEST_F(TextureImages, NormalMapIsTheOwnFileElseTheFoldersDefault) {
  image("a.jpg", 3, 3);
  image("b.jpg", 3, 3);
  // The widths 3, 6 and 7 tell which file was loaded. The capitals in this name also show that the
  // default is found whatever its letter case.
  WriteImage(material("Default.NormalMap"), 6, 6);
  WriteImage(material("b.jpg.normalmap"), 7, 7);
  EXPECT_EQ(texture("a.jpg")->getImage(textureNormalMap)->getWidth(), 6);
  EXPECT_EQ(texture("b.jpg")->getImage(textureNormalMap)->getWidth(), 7);
}

// Doubles every image's width: the hook may hand back a new image for the one it was given.
class TWidenImages final : public Implements<TSafeInterfacedObject, ITextureProcessImage> {
 public:
  // The hook takes over the image it is given and hands ownership of the result back. Returning a
  // different image therefore means freeing the old one, and only after its size has been read;
  // release() keeps the new one from being freed on return.
  PDIB processImage(PDIB image) override {
    PDIB wide = CreateDIB(image->dibWidth * 2, image->dibHeight, 4).release();
    FillDIB(*wide, 0xFF000000u);
    FreeDIB(image);
    return wide;
  }
};

TEST_F(TextureImages, ProcessImageHookReplacesLoadedImages) {
  image("a.jpg", 3, 2);
  const IPtr<TWidenImages> hook = make<TWidenImages>();
  texture_cache()->setProcessImage(hook.get());
  EXPECT_EQ(texture_cache()->getProcessImage(), IPtr<ITextureProcessImage>(hook.get()));
  EXPECT_EQ(texture("a.jpg")->getImage(textureDiffuseMap)->getWidth(), 6);
  texture_cache()->setProcessImage(nullptr);
}

TEST_F(TextureImages, FrameAndResolutionInPixelsFollowTheSize) {
  image("a.jpg", 300, 150);
  const IPtr<ITexture> t = texture("a.jpg");
  const IPtr<ITextureImage> diffuse = t->getImage(textureDiffuseMap);
  // Both figures divide by the texture's size, so a size of 0 gives 0 instead.
  EXPECT_EQ(diffuse->getBorderPixelsX(), 0);  // no size: no frame, no resolution
  EXPECT_EQ(diffuse->getResolutionY(), 0);
  t->setXSize(600);
  t->setYSize(400);
  t->setBorder(25);
  const IPtr<ITextureImage> image = t->getImage(textureDiffuseMap);
  EXPECT_EQ(image->getBorderPixelsX(), 12);  // 25 * 300 / 600 = 12.5, halves to even
  EXPECT_EQ(image->getBorderPixelsY(), 9);   // 25 * 150 / 400 = 9.375
  // 300 pixels over 0.6 m is 500, and 150 pixels over 0.4 m is 375.
  EXPECT_EQ(image->getResolutionX(), 500);   // pixels per metre
  EXPECT_EQ(image->getResolutionY(), 375);
}

TEST_F(TextureImages, BuiltinsFromTheProgramFolderReplaceThePictures) {
  platform::SetProgramFolder(temp.file("program"));
  WriteImage(temp.file("program/white.bmp"), 2, 3);  // any letter case finds it
  // The path is relative to the materials folder, so it climbs out to reach the program folder
  // beside it.
  write("../program/error.jpg", "damaged");
  LoadBuiltinTexturesFromResources();
  // Holding the old texture keeps its address in use, so the inequality below cannot fail through
  // a new texture landing on the same address.
  const IPtr<ITexture> pictureOfError = ErrorTexture;
  LoadBuiltinTexturesFromFiles();
  EXPECT_EQ(WhiteTexture->getName(), temp.file("program/white.bmp"));
  EXPECT_EQ(WhiteTexture->getImage(textureDiffuseMap)->getWidth(), 2);
  // A file that exists makes a texture even when its image is damaged; the picture stays otherwise.
  EXPECT_NE(ErrorTexture, pictureOfError);
  // No file for it exists in the program folder, so the texture from the resources remains.
  EXPECT_EQ(DefaultTexture->getName(), "default");
  platform::SetProgramFolder("");
}

TEST_F(TextureImages, BuiltinsComeFromTheProgramsPicturesWithDefaultSettings) {
  LoadBuiltinTexturesFromResources();
  struct Case {
    IPtr<ITexture>* texture;
    int width, height;
  };
  for (const Case c :
       {Case{&DefaultTexture, 173, 375}, Case{&ErrorTexture, 100, 100}, Case{&WhiteTexture, 1, 1}}) {
    // Stops before the dereferences below if a built-in was not filled in.
    ASSERT_TRUE(*c.texture);
    EXPECT_EQ((*c.texture)->getImage(textureDiffuseMap)->getWidth(), c.width);
    EXPECT_EQ((*c.texture)->getImage(textureDiffuseMap)->getHeight(), c.height);
    EXPECT_EQ((*c.texture)->getXSize(), 0);
    EXPECT_EQ((*c.texture)->getYSize(), 0);
  }
  EXPECT_EQ(WhiteTexture->getImage(textureDiffuseMap)->getColor(), (TBGRA{255, 255, 255, 255}));
  // An unknown resource name throws, unlike a missing file in the cache, which gives a null
  // texture.
  EXPECT_THROW(NewResourceTexture("nothing"), ENoTexture);
}

}  // namespace
}  // namespace quorix
