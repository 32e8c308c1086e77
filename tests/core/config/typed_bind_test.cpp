/*
 * Checks that the typed Bind overloads store variables exactly as IConfiguration::bind does with
 * an explicit kind. Two equal sets of variables are bound under the same keys in two sections,
 * saved to one file and compared key by key. Two typed values are then changed in that file and
 * loaded back, which covers the reading side.
 */
#include <gtest/gtest.h>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/ini_files.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

enum class TTab : std::uint8_t { first, second, third };

// As the first base, with a virtual destructor and a field, it takes up room in front of the
// TPublished part.
struct TOtherBase {
  virtual ~TOtherBase() = default;
  std::int32_t padding = 0;
};

// TPublished is not the first base: the object's address differs from its TPublished part.
class TCounted : public TOtherBase, public TPublished {
 public:
  std::int32_t getCount() const { return count; }
  void setCount(std::int32_t value) { count = value; }
  std::span<const TPropertyInfo> getPublishedProperties() const override {
    // Static, because the returned span only points to the table and is used after this call has
    // ended.
    static constexpr TPropertyInfo properties[] = {
        PublishedProperty<&TCounted::getCount, &TCounted::setCount>("count")};
    return properties;
  }
  std::int32_t count = 3;
};

struct TVariables {
  std::uint8_t byte = 200;
  TTab tab = TTab::third;
  bool boolean = true;
  std::int32_t integer = -5;
  std::string text = "текст";
  // 0.1f is not exactly 0.1. Written with the digits of a double it would read 0.10000000149, so
  // the text shows whether the kind was kept.
  float single = 0.1f;
  double dbl = 1e-6;
  long double extended = 1.5L;
  TCounted counted;
};

// Each variable typed and untyped under keys of their own, so both write into one file.
void BindBoth(IConfiguration* c, TVariables& v, TVariables& u) {
  Bind(c, v.byte, "typed", "byte");
  Bind(c, v.tab, "typed", "tab");
  Bind(c, v.boolean, "typed", "boolean");
  Bind(c, v.integer, "typed", "integer");
  Bind(c, v.text, "typed", "text");
  Bind(c, v.single, "typed", "single");
  Bind(c, v.dbl, "typed", "double");
  Bind(c, v.extended, "typed", "extended");
  Bind(c, v.counted, "typed", "counted");
  c->bind(&u.byte, "untyped", "byte", TVariableKind::varByte);
  c->bind(&u.tab, "untyped", "tab", TVariableKind::varOrd);
  c->bind(&u.boolean, "untyped", "boolean", TVariableKind::varBoolean);
  c->bind(&u.integer, "untyped", "integer", TVariableKind::varInteger);
  c->bind(&u.text, "untyped", "text", TVariableKind::varString);
  c->bind(&u.single, "untyped", "single", TVariableKind::varSingle);
  c->bind(&u.dbl, "untyped", "double", TVariableKind::varDouble);
  c->bind(&u.extended, "untyped", "extended", TVariableKind::varExtended);
  // An untyped address carries no class, so the cast has to move it to the TPublished part first.
  // The typed Bind above takes the object itself.
  c->bind(static_cast<TPublished*>(&u.counted), "untyped", "counted", TVariableKind::varClass);
}

TEST(TypedBind, StoresEveryKindAsTheUntypedBindingDoes) {
  const testing::TTempFolder folder;
  TVariables typed, untyped;
  const std::string path = folder.file("kinds.ini");
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  BindBoth(configuration.get(), typed, untyped);
  SaveConfigurationToINI(configuration.get(), path);

  TMemIniFile written(path);
  const std::vector<std::string> keys = written.readSection("untyped");
  // Eight plain variables and counted.count, since an object is stored as one key per published
  // property.
  ASSERT_EQ(keys.size(), 9u);
  EXPECT_EQ(written.readSection("typed"), keys);
  for (const std::string& key : keys) {
    // The defaults differ, so a key that is missing in both sections cannot pass as equal.
    EXPECT_EQ(written.readString("typed", key, "?"), written.readString("untyped", key, "!")) << key;
  }
  EXPECT_EQ(written.readString("typed", "counted.count", ""), "3");

  written.writeString("typed", "counted.count", "7");
  written.writeString("typed", "tab", "1");
  // Loading reads the file, not this object, so the changes must be saved first.
  written.updateFile();
  LoadConfigurationFromINI(configuration.get(), path);
  EXPECT_EQ(typed.counted.count, 7);
  EXPECT_EQ(typed.tab, TTab::second);
}

}  // namespace
}  // namespace quorix
