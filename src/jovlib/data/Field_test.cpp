/*
 * Checks how a Field reads and writes its stored value through a ClientDataSet row: nulls, text
 * formatted with the default regional settings, text parsed back into each type, conversion errors
 * and the edit-state check. Each case runs on one freshly appended row, so writes need no Edit
 * call. The expected texts assume the Brazilian settings (comma decimal separator, day/month/year
 * dates) that TearDown restores.
 */
#include "jovlib/data/Field.h"

#include <gtest/gtest.h>

#include "jovlib/data/ClientDataSet.h"
#include "jovlib/data/DataSetError.h"
#include "rtl/Exceptions.h"

namespace data {
namespace {

// One row with a field of every type, in insert state so each case can write.
class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size of 5 on S and C is what makes the truncation cases below cut at five characters;
    // the other fields take no size.
    cds.FieldDefs() = {
        {"S", FieldType::String, 5}, {"C", FieldType::FixedChar, 5}, {"I", FieldType::Integer},
        {"L", FieldType::LargeInt},  {"F", FieldType::Float},        {"M", FieldType::Currency},
        {"D", FieldType::Date},      {"T", FieldType::Time},         {"DT", FieldType::DateTime},
        {"MEMO", FieldType::Memo},   {"BLOB", FieldType::Blob},      {"B", FieldType::Boolean}};
    cds.CreateDataSet();
    // Append leaves the row in insert state with every field null, which the first test relies on
    // and every writing test needs.
    cds.Append();
  }
  // Some tests switch the shared default settings; restoring the Brazilian ones keeps the expected
  // texts of later tests valid.
  void TearDown() override { rtl::SetDefaultFormatSettings(rtl::FormatSettings::Brazilian()); }
  Field& F(const char* name) { return cds.FieldByName(name); }

  ClientDataSet cds{"CDSTeste"};
};

TEST_F(FieldTest, NullReadsAsEmptyOrZeroAndDiffersFromEmptyText) {
  for (int i = 0; i < cds.FieldCount(); ++i) {
    Field& f = cds.Fields(i);
    SCOPED_TRACE(f.FieldName());
    EXPECT_TRUE(f.IsNull());
    EXPECT_EQ(f.AsString(), "");
    EXPECT_EQ(f.AsInteger(), 0);
    EXPECT_EQ(f.AsFloat(), 0.0);
    EXPECT_EQ(f.AsDateTime(), 0.0);
    EXPECT_FALSE(f.AsBoolean());
  }
  // Unlike a number field, where empty text writes null, a String field stores the empty text
  // itself; only Clear makes it null again.
  F("S").SetAsString("");
  EXPECT_FALSE(F("S").IsNull());
  F("S").Clear();
  EXPECT_TRUE(F("S").IsNull());
}

struct ReadCase {
  const char* field;
  Value stored;
  const char* text;
};

TEST_F(FieldTest, AsStringUsesRegionalSettings) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so that case shows a LargeInt
  // reaches text without passing through a double. 0.1 + 0.2 is 0.30000000000000004, which 15
  // significant digits print as 0,3.
  const ReadCase cases[] = {
      {"S", std::string("abc"), "abc"},
      {"C", std::string("AB   "), "AB   "},  // CHAR padding kept
      {"I", int64_t{-42}, "-42"},
      {"L", int64_t{9007199254740993}, "9007199254740993"},
      {"F", 1234.5, "1234,5"},  // no thousands separator
      {"F", 0.1 + 0.2, "0,3"},  // 15 significant digits
      {"F", 1e20, "1E20"},
      {"M", 10.5, "10,5"},  // no currency symbol
      {"D", rtl::EncodeDate(2024, 3, 5), "05/03/2024"},
      {"DT", rtl::EncodeDate(2024, 3, 5), "05/03/2024"},  // midnight: no time
      {"DT", rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 30, 15, 0), "05/03/2024 14:30:15"},
      {"T", rtl::EncodeTime(8, 5, 0, 0), "08:05:00"},
      {"B", true, "True"},
      {"B", false, "False"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " -> " + c.text);
    // Several cases reuse the same field, and each SetValue replaces the previous case's value
    // before the read.
    F(c.field).SetValue(c.stored);
    EXPECT_EQ(F(c.field).AsString(), c.text);
  }
}

TEST_F(FieldTest, AsStringFollowsChangedSettings) {
  // Invariant settings use '.' as the decimal separator for both formatting and parsing, as the
  // two checks below show.
  rtl::SetDefaultFormatSettings(rtl::FormatSettings::Invariant());
  F("F").SetAsFloat(1234.5);
  EXPECT_EQ(F("F").AsString(), "1234.5");
  F("F").SetAsString("2.25");
  EXPECT_DOUBLE_EQ(F("F").AsFloat(), 2.25);
}

struct WriteCase {
  const char* field;
  const char* text;
  Value stored;  // monostate: null
};

TEST_F(FieldTest, TextWrittenIsConverted) {
  // '10,12345' has five decimals and rounds to 10.1235. 'ÇÃOáé!' is six characters in ten UTF-8
  // bytes; five characters are kept, which is nine bytes.
  const WriteCase cases[] = {
      {"I", "12", int64_t{12}},
      {"I", "", Value()},  // empty text clears a number
      {"L", "-9000000000", int64_t{-9000000000}},
      {"F", "1,5", 1.5},
      {"M", "10,12345", 10.1235},  // currency keeps 4 decimals
      {"D", "05/03/2024", rtl::EncodeDate(2024, 3, 5)},
      {"DT", "05/03/2024 10:20", rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(10, 20, 0, 0)},
      {"T", "10:20:30", rtl::EncodeTime(10, 20, 30, 0)},
      {"B", "true", true},
      {"B", "F", false},
      {"S", "abcdefgh", std::string("abcde")},  // cut to the size
      {"S", "ÇÃOáé!", std::string("ÇÃOáé")},    // size counts characters
      {"C", "ab", std::string("ab")},
      {"MEMO", "a long text beyond any size", std::string("a long text beyond any size")},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- '" + c.text + "'");
    F(c.field).SetAsString(c.text);
    EXPECT_EQ(F(c.field).Value(), c.stored);
  }
}

TEST_F(FieldTest, BadTextRaisesConvertErrorNamingTheField) {
  // '3000000000' is above the 32-bit Integer range although it would fit the int64_t that holds
  // it. '1.5' fails because the Brazilian decimal separator is a comma, and '31/02/2024' names a
  // day February does not have.
  const std::pair<const char*, const char*> cases[] = {
      {"I", "abc"},  {"I", "1,5"},        {"I", "3000000000"}, {"F", "1.5"},  // '.' is not decimal
      {"M", "R$ 1"}, {"D", "31/02/2024"}, {"DT", "ontem"},     {"T", "25:00"}, {"B", "sim"},
  };
  for (const auto& [field, text] : cases) {
    SCOPED_TRACE(std::string(field) + " <- '" + text + "'");
    EXPECT_THROW(F(field).SetAsString(text), rtl::EConvertError);
  }
  // The message quotes the rejected text and names the field.
  try {
    F("I").SetAsString("x1");
    FAIL();
  } catch (const rtl::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'x1' is not a valid integer value for field 'I'");
  }
}

TEST_F(FieldTest, ReadingTextAsNumberOrDate) {
  F("S").SetAsString("15");
  EXPECT_EQ(F("S").AsInteger(), 15);
  F("S").SetAsString("2,5");
  EXPECT_DOUBLE_EQ(F("S").AsFloat(), 2.5);
  // '2,5' reads as a float but not as an integer: integer parsing accepts no decimal part and does
  // not round.
  EXPECT_THROW(F("S").AsInteger(), rtl::EConvertError);
  F("S").SetAsString("abc");
  EXPECT_THROW(F("S").AsFloat(), rtl::EConvertError);
  EXPECT_THROW(F("S").AsDateTime(), rtl::EConvertError);
  // 'abc' starts with neither T nor Y, so it reads as false instead of raising.
  EXPECT_FALSE(F("S").AsBoolean());
  F("S").SetAsString("");
  EXPECT_THROW(F("S").AsInteger(), rtl::EConvertError);  // empty text is not null
}

TEST_F(FieldTest, NumbersBetweenTypes) {
  F("I").SetAsFloat(2.5);
  // 2.5 and 3.5 both lie exactly halfway, and rounding to even gives 2 and 4.
  EXPECT_EQ(F("I").AsInteger(), 2);  // halves to even, as the run time rounds
  F("I").SetAsFloat(3.5);
  EXPECT_EQ(F("I").AsInteger(), 4);
  F("F").SetAsInteger(7);
  EXPECT_EQ(F("F").Value(), Value(7.0));
  F("S").SetAsFloat(1.25);
  EXPECT_EQ(F("S").AsString(), "1,25");
  F("S").SetAsInteger(123456);
  // 123456 formats as six characters, and the size of 5 cuts it to 12345.
  EXPECT_EQ(F("S").AsString(), "12345");  // still cut to the size
  F("D").SetAsDateTime(rtl::EncodeDate(2024, 3, 5) + 0.75);
  // 0.75 of a day is 18:00; a Date field drops that fraction.
  EXPECT_EQ(F("D").AsDateTime(), rtl::EncodeDate(2024, 3, 5));  // a date keeps the day
  F("M").SetAsCurrency(1.23456);
  // 1.23456 rounds at the fourth decimal to 1.2346.
  EXPECT_DOUBLE_EQ(F("M").AsCurrency(), 1.2346);
  F("L").SetAsLargeInt(int64_t{1} << 40);
  // 2^40 is 1099511627776, past the 32-bit range, so the Integer read raises.
  EXPECT_THROW(F("L").AsInteger(), rtl::EConvertError);  // never cut silently
  EXPECT_EQ(F("L").AsLargeInt(), int64_t{1} << 40);
}

TEST_F(FieldTest, WritingOutsideEditRaises) {
  // Post ends the insert, so no row is being edited afterwards and every write raises.
  cds.Post();
  EXPECT_THROW(F("S").SetAsString("x"), DataSetError);
  try {
    F("S").Clear();
    FAIL();
  } catch (const DataSetError& e) {
    // The message is prefixed with the name the dataset was constructed with.
    EXPECT_STREQ(e.what(), "CDSTeste: Dataset not in edit or insert mode");
  }
}

}  // namespace
}  // namespace data
