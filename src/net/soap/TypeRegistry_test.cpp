/*
 * Checks MemberOptions::Parse on bracketed, bare and empty texts, and checks the registry's rules.
 * The first registration of a type wins, and member names and options for an unregistered type are
 * dropped. Entries are keyed by type description rather than by XML name, and the external name is
 * the one written and searched. Each test builds its own TypeRegistry instead of using Instance,
 * so registrations never carry over between tests.
 */
#include "net/soap/TypeRegistry.h"

#include <gtest/gtest.h>

namespace soap {
namespace {

// Every type here shares this unit, so CountUnit(kUnit) counts what a test registered of them.
constexpr std::string_view kUnit = "RegistryTest";

class Plain : public TRemotable {
 public:
  Plain() : TRemotable(SoapType) {}
  static const RecordType SoapType;

 protected:
  // Lets Derived hand its own description to the base.
  explicit Plain(const RecordType& t) : TRemotable(t) {}
};
const RecordType Plain::SoapType = MakeRecordType<Plain>("Plain", kUnit, {}, &NoFields, false);

class Derived : public Plain {
 public:
  Derived() : Plain(SoapType) {}
  static const RecordType SoapType;
};
// Plain is given as the base, which the DerivesFrom checks below rely on.
const RecordType Derived::SoapType =
    MakeRecordType<Derived>("Derived", kUnit, {}, &NoFields, false, &Plain::SoapType);

class Late : public TRemotable {
 public:
  Late() : TRemotable(SoapType) {}
  static const RecordType SoapType;
};
const RecordType Late::SoapType = MakeRecordType<Late>("Late", kUnit, {}, &NoFields, false);

const ArrayType kTexts = MakeTextArrayType("Texts", kUnit);

TEST(MemberOptions, ReadsOptionTextsAndBareNames) {
  struct Case {
    const char* text;
    const char* ext;
    const char* item;
  } cases[] = {
      {R"([ExtName="label", ArrayItemName="complexObjectArray"])", "label", "complexObjectArray"},
      {R"([ArrayItemName="dadoProdutoConfigurado"])", "", "dadoProdutoConfigurado"},
      {R"([ExtName="type"])", "type", ""},
      {"type", "type", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    MemberOptions o = MemberOptions::Parse(c.text);
    EXPECT_EQ(o.extName, c.ext) << c.text;
    EXPECT_EQ(o.arrayItemName, c.item) << c.text;
  }
}

TEST(TypeRegistry, FirstRegistrationWinsAndLateMemberNamesAreDropped) {
  TypeRegistry r;
  // Neither call creates an entry, so Find yields null, and Late later has no members and no
  // options.
  r.RegisterExternalPropName(Late::SoapType, "x", R"([ExtName="y"])");
  r.RegisterSerializeOptions(Late::SoapType, SerializationOptions{true});
  EXPECT_EQ(r.Find(Late::SoapType), nullptr);

  r.RegisterXSClass(Plain::SoapType, "urn:a", "First");
  // Ignored: the entry keeps urn:a and First.
  r.RegisterXSClass(Plain::SoapType, "urn:b", "Second");
  r.RegisterXSClass(Late::SoapType, "urn:a", "Late");
  const TypeEntry* plain = r.Find(Plain::SoapType);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->ns, "urn:a");
  EXPECT_EQ(plain->xmlName, "First");
  const TypeEntry* late = r.Find(Late::SoapType);
  ASSERT_NE(late, nullptr);
  EXPECT_TRUE(late->members.empty());
  EXPECT_FALSE(late->options.literalParam);

  r.RegisterExternalPropName(Plain::SoapType, "name_", R"([ExtName="name"])");
  // Same member again; try_emplace keeps the first options, so the external name stays name.
  r.RegisterExternalPropName(Plain::SoapType, "name_", R"([ExtName="other"])");
  EXPECT_EQ(r.Find(Plain::SoapType)->members.at("name_").extName, "name");
}

TEST(TypeRegistry, EntriesAreKeyedByTypeNotByName) {
  TypeRegistry r;
  // Derived goes first with the same namespace and name as Plain. Both keep their own entries, and
  // FindClass returns Derived as the first in registration order.
  r.RegisterXSClass(Derived::SoapType, "urn:Magento", "same");
  r.RegisterXSClass(Plain::SoapType, "urn:Magento", "same");
  r.RegisterXSInfo(kTexts, "urn:Magento", "Texts");
  r.RegisterSerializeOptions(kTexts, SerializationOptions{true});
  EXPECT_NE(r.Find(Plain::SoapType), nullptr);
  EXPECT_NE(r.Find(Derived::SoapType), nullptr);
  EXPECT_EQ(r.FindClass("urn:Magento", "same"), &Derived::SoapType);
  EXPECT_EQ(r.FindClass("urn:Other", "same"), nullptr);
  // Two classes and one array; only the array carries options.
  TypeRegistry::Counts c = r.CountUnit(kUnit);
  EXPECT_EQ(c.classes, 2u);
  EXPECT_EQ(c.arrays, 1u);
  EXPECT_EQ(c.withOptions, 1u);
  EXPECT_TRUE(Derived::SoapType.DerivesFrom(Plain::SoapType));
  EXPECT_FALSE(Plain::SoapType.DerivesFrom(Derived::SoapType));
}

TEST(TypeRegistry, ExternalTypeNameIsTheNameWritten) {
  TypeRegistry r;
  // int2 is the XML name and int the external one; both TypeName and FindClass use int.
  r.RegisterXSClass(Plain::SoapType, "http://schemas.xmlsoap.org/soap/encoding/", "int2", "int");
  EXPECT_EQ(r.Find(Plain::SoapType)->TypeName(), "int");
  EXPECT_EQ(r.FindClass("http://schemas.xmlsoap.org/soap/encoding/", "int"), &Plain::SoapType);
}

}  // namespace
}  // namespace soap
