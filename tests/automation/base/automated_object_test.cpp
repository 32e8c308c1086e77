/*
 * Exercises calls by name through IDispatch and enumeration through IEnumVARIANT. A small
 * automation class lists its typed methods in a dispatch table; the tests resolve a name with
 * getIDsOfNames, hand the id to invoke and compare the outcome with a direct call or with the
 * status carried by EAutomationError. The enumerator test walks a counted list whose items are
 * computed from their index, so a fetched value tells which position it came from.
 */
#include "automation/base/automated_object.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quorix {
namespace {

struct ISample : virtual IInterface {
  static constexpr TGUID iid = "{5B0E6F21-9C3A-4D7E-8F12-6A4B3C2D1E0F}"_guid;
};

// An automation class with typed methods and the table that names them.
class TSample final : public Implements<TAutomatedObject, ISample> {
 public:
  TSample() : Implements(ISample::iid) {}

  std::string getName() const { return _name; }
  void setName(std::string name) { _name = std::move(name); }
  double scale(double factor, std::int32_t times) { return factor * times; }
  // The cast brings this to its ISample base, so that two pointers of the same type are compared.
  bool isSame(IPtr<ISample> other) { return other.get() == static_cast<ISample*>(this); }
  std::int32_t fail() { throw std::runtime_error("inner"); }

 protected:
  const TDispatchTable& dispatchTable() const override {
    // Built on the first call and shared by every instance, which works because it holds member
    // pointers and no object.
    static const TDispatchTable table = TDispatchTable()
                                            .property("Name", &TSample::getName, &TSample::setName)
                                            .method("scale", &TSample::scale)
                                            .method("isSame", &TSample::isSame)
                                            .method("fail", &TSample::fail);
    return table;
  }

 private:
  std::string _name;
};

TVariant Call(IDispatch* object, std::string_view name, TInvokeKind kind, std::vector<TVariant> arguments) {
  return object->invoke(object->getIDsOfNames(name), kind, arguments);
}

// Turns a raised EAutomationError into its status and gives S_OK when nothing was raised. Other
// exceptions pass through to the caller.
HRESULT StatusOf(IDispatch* object, std::string_view name, TInvokeKind kind,
                 std::vector<TVariant> arguments) {
  try {
    Call(object, name, kind, std::move(arguments));
  } catch (const EAutomationError& error) {
    return error.getStatus();
  }
  return S_OK;
}

TEST(AutomatedObjectTest, NamedCallEqualsTypedCall) {
  const IPtr<TSample> sample = make<TSample>();
  IDispatch* dispatch = sample.get();
  // The spellings here differ in case from the table's entries, so the lookup has to ignore case.
  Call(dispatch, "NAME", TInvokeKind::propertyPut, {"Шкаф"});
  EXPECT_EQ(sample->getName(), "Шкаф");
  EXPECT_EQ(Call(dispatch, "name", TInvokeKind::propertyGet, {}), TVariant(sample->getName()));
  EXPECT_EQ(Call(dispatch, "Scale", TInvokeKind::method, {2.5, std::int32_t{4}}),
            TVariant(sample->scale(2.5, 4)));
  // An integer stands for a double; an interface for the one the method takes.
  EXPECT_EQ(Call(dispatch, "scale", TInvokeKind::method, {std::int32_t{3}, std::int32_t{2}}), TVariant(6.0));
  EXPECT_EQ(Call(dispatch, "isSame", TInvokeKind::method, {IPtr<ISample>(sample.get())}), TVariant(true));
}

TEST(AutomatedObjectTest, BadCallsRaiseTheirStatus) {
  const IPtr<TSample> sample = make<TSample>();
  IDispatch* dispatch = sample.get();
  struct TCase {
    const char* name;
    TInvokeKind kind;
    std::vector<TVariant> arguments;
    HRESULT status;
  };
  // The put on scale also has too few arguments, yet the expected status is the unknown name: the
  // kind of call is matched before arguments are counted. The last case passes an object that does
  // not offer ISample.
  const TCase cases[] = {
      {"Colour", TInvokeKind::method, {}, DISP_E_UNKNOWNNAME},
      {"scale", TInvokeKind::propertyGet, {1.0, std::int32_t{1}}, DISP_E_UNKNOWNNAME},
      {"scale", TInvokeKind::propertyPut, {1.0}, DISP_E_UNKNOWNNAME},
      {"scale", TInvokeKind::method, {1.0}, DISP_E_BADPARAMCOUNT},
      {"Name", TInvokeKind::propertyPut, {}, DISP_E_BADPARAMCOUNT},
      {"scale", TInvokeKind::method, {"1", std::int32_t{1}}, DISP_E_TYPEMISMATCH},
      {"Name", TInvokeKind::propertyPut, {true}, DISP_E_TYPEMISMATCH},
      {"isSame",
       TInvokeKind::method,
       {IPtr<IInterface>(make<CEnumVARIANT>(nullptr, 0))},
       DISP_E_TYPEMISMATCH},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StatusOf(dispatch, c.name, c.kind, c.arguments), c.status);
  }
  // Skips the name lookup, so invoke itself must reject the id.
  EXPECT_THROW(dispatch->invoke(99, TInvokeKind::method, {}), EAutomationError);
  // An inner failure keeps its own kind; AutomationCall is where it becomes a status.
  EXPECT_THROW(Call(dispatch, "fail", TInvokeKind::method, {}), std::runtime_error);
  try {
    // The status given here is the one a foreign exception takes on; its message is kept.
    AutomationCall(E_UNEXPECTED, [&] { return sample->fail(); });
    FAIL();
  } catch (const EAutomationError& error) {
    EXPECT_EQ(error.getStatus(), E_UNEXPECTED);
    EXPECT_STREQ(error.what(), "inner");
  }
}

class TNumbers final : public Implements<TSafeInterfacedObject, IVariantList> {
 public:
  explicit TNumbers(std::int32_t count) : _count(count) {}
  std::int32_t getCount() override { return _count; }
  TVariant getItem(std::int32_t index) override { return index * 10; }

 private:
  std::int32_t _count;
};

IPtr<IEnumVARIANT> Enumerator(std::int32_t count, std::int32_t start = 0) {
  // The only reference to the list on this side ends with the statement, so the enumerator must
  // keep the list alive.
  return newEnumVariant(IPtr<IVariantList>(make<TNumbers>(count)).get(), start).query<IEnumVARIANT>();
}

TEST(EnumVariantTest, NextSkipAndClone) {
  TVariant items[3];
  std::uint32_t fetched = 99;
  EXPECT_EQ(Enumerator(0)->Next(1, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);

  // Starting at 1 of 3 leaves items 1 and 2, so a request for three fetches two and answers
  // S_FALSE.
  const IPtr<IEnumVARIANT> walk = Enumerator(3, 1);
  EXPECT_EQ(walk->Next(3, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(items[0], TVariant(std::int32_t{10}));
  EXPECT_EQ(items[1], TVariant(std::int32_t{20}));
  EXPECT_EQ(walk->Next(0, items, nullptr), S_OK);

  // Reset returns to index 0, not to the start of 1 given above. The skips then reach 2 and 3, and
  // landing on the count already answers S_FALSE.
  EXPECT_EQ(walk->Reset(), S_OK);
  EXPECT_EQ(walk->Skip(2), S_OK);
  EXPECT_EQ(walk->Skip(1), S_FALSE);  // exactly onto the end
  EXPECT_EQ(walk->Skip(5), S_FALSE);
  EXPECT_EQ(walk->Next(1, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);

  EXPECT_EQ(walk->Reset(), S_OK);
  EXPECT_EQ(walk->Next(1, items, nullptr), S_OK);
  EXPECT_EQ(walk->Clone(nullptr), E_INVALIDARG);
  IPtr<IEnumVARIANT> clone;
  // The clone takes over the position, index 1, and then moves on its own: after it has gone two
  // items further, walk still yields item 1, which is 10.
  ASSERT_EQ(walk->Clone(&clone), S_OK);
  EXPECT_EQ(clone->Next(1, items, nullptr), S_OK);
  EXPECT_EQ(items[0], TVariant(std::int32_t{10}));
  EXPECT_EQ(clone->Next(1, items, nullptr), S_OK);
  EXPECT_EQ(walk->Next(1, items, nullptr), S_OK);
  EXPECT_EQ(items[0], TVariant(std::int32_t{10}));
}

}  // namespace
}  // namespace quorix
