/*
 * Tests of DataSet through a small query result: opening on load, case-insensitive field lookup,
 * cursor movement and its Bof/Eof edges, errors on a closed dataset, refused row widths, a delete
 * hook that declines, and a reload that swaps the structure. Most tests build a Result, whose
 * three rows A, B and C carry QTDE 1, 2 and null.
 */
#include "jovlib/data/DataSet.h"

#include <gtest/gtest.h>

#include "jovlib/data/DataSetError.h"

namespace data {
namespace {

// A query result as the database layer hands it over.
class Result : public DataSet {
 public:
  // The name set here is the prefix that the error messages checked below start with.
  Result() {
    SetName("qryTeste");
    Load({{"CODIGO", FieldType::String, 10}, {"QTDE", FieldType::Integer}},
         {{std::string("A"), int64_t{1}},
          {std::string("B"), int64_t{2}},
          {std::string("C"), Value()}});
  }
};

// Collects CODIGO from First until Eof, so a full pass over the three rows gives "ABC". Eof turns
// on only after Next fails on the last row, and that row was already appended.
std::string Walk(DataSet& ds) {
  std::string seen;
  for (ds.First(); !ds.Eof(); ds.Next()) seen += ds.FieldByName("CODIGO").AsString();
  return seen;
}

TEST(DataSetTest, LoadOpensOnTheFirstRow) {
  Result q;
  EXPECT_TRUE(q.Active());
  EXPECT_EQ(q.State(), DataSetState::Browse);
  // Bof is already true right after loading, before any Prior.
  EXPECT_TRUE(q.Bof());
  EXPECT_FALSE(q.Eof());
  EXPECT_EQ(q.RecNo(), 1);
  EXPECT_EQ(q.RecordCount(), 3);
  EXPECT_EQ(q.FieldCount(), 2);
  EXPECT_EQ(q.Fields(1).FieldName(), "QTDE");
  EXPECT_EQ(q.FieldDefs()[0].Size, 10);
  EXPECT_EQ(Walk(q), "ABC");
}

TEST(DataSetTest, FieldNamesIgnoreCase) {
  Result q;
  EXPECT_EQ(&q.FieldByName("codigo"), &q.FieldByName("CoDiGo"));
  EXPECT_EQ(q.FindField("Qtde"), &q.Fields(1));
  EXPECT_EQ(q.FindField("PRECO"), nullptr);
  try {
    q.FieldByName("PRECO");
    FAIL();
  } catch (const DataSetError& e) {
    EXPECT_STREQ(e.what(), "qryTeste: Field 'PRECO' not found");
  }
}

TEST(DataSetTest, CursorMovesAndStopsAtBothEnds) {
  Result q;
  q.Next();
  q.Next();
  EXPECT_EQ(q.RecNo(), 3);
  EXPECT_FALSE(q.Eof());
  q.Next();  // past the last row: Eof, still on it
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "C");
  EXPECT_TRUE(q.FieldByName("QTDE").IsNull());
  q.Prior();
  EXPECT_FALSE(q.Eof());
  EXPECT_EQ(q.RecNo(), 2);
  q.Prior();
  q.Prior();
  EXPECT_TRUE(q.Bof());
  EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "A");
  q.Last();
  EXPECT_TRUE(q.Eof());
  // Last stands on C, whose null QTDE reads as 0 through AsInteger.
  EXPECT_EQ(q.FieldByName("QTDE").AsInteger(), 0);
  q.SetRecNo(2);
  EXPECT_EQ(q.FieldByName("QTDE").AsInteger(), 2);
}

TEST(DataSetTest, EmptyResultIsBofAndEof) {
  DataSet q;
  // An empty row list still opens the dataset: RecNo is 0, moves do nothing and fields read as
  // null.
  q.Load({{"X", FieldType::Integer}}, {});
  EXPECT_TRUE(q.Bof() && q.Eof() && q.IsEmpty());
  EXPECT_EQ(q.RecNo(), 0);
  q.Next();
  q.Prior();
  EXPECT_TRUE(q.Bof() && q.Eof());
  EXPECT_TRUE(q.Fields(0).IsNull());
}

TEST(DataSetTest, ClosedDatasetRaisesOnReadAndMove) {
  Result q;
  // The Field reference outlives Close, and reading through it afterwards raises instead of
  // answering.
  Field& codigo = q.FieldByName("CODIGO");
  q.Close();
  EXPECT_FALSE(q.Active());
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_TRUE(q.Eof());
  EXPECT_THROW(q.First(), DataSetError);
  EXPECT_THROW(q.Next(), DataSetError);
  EXPECT_THROW(q.RecordCount(), DataSetError);
  EXPECT_THROW(q.RecNo(), DataSetError);
  EXPECT_THROW(q.Edit(), DataSetError);
  EXPECT_THROW(q.Locate("CODIGO", std::string("A")), DataSetError);
  try {
    (void)codigo.AsString();
    FAIL();
  } catch (const DataSetError& e) {
    EXPECT_STREQ(e.what(), "qryTeste: Cannot perform this operation on a closed dataset");
  }
  // A closed query keeps its structure but not its rows.
  EXPECT_EQ(q.FieldCount(), 2);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 0);
}

TEST(DataSetTest, RowsOfTheWrongWidthAreRefused) {
  DataSet q;
  // A row with two values against one definition is refused, and the dataset stays closed.
  EXPECT_THROW(q.Load({{"X", FieldType::Integer}}, {{int64_t{1}, int64_t{2}}}), DataSetError);
  EXPECT_FALSE(q.Active());
}

class NoDelete : public Result {
 protected:
  // Declining here makes Delete return without removing anything and without raising.
  bool BeforeDelete() override { return false; }
};

TEST(DataSetTest, DeleteHookCanRefuseSilently) {
  NoDelete q;
  q.Delete();
  EXPECT_EQ(q.RecordCount(), 3);
}

TEST(DataSetTest, ReloadReplacesStructureAndRows) {
  Result q;
  Field& first = q.Fields(0);  // stays usable: the reload still has a first column
  q.Next();
  // The reload happens from row 2 with one column: the cursor goes back to row 1, names are
  // rebuilt and CODIGO disappears.
  q.Load({{"NOME", FieldType::String}}, {{std::string("x")}});
  EXPECT_EQ(q.FieldCount(), 1);
  EXPECT_EQ(q.RecNo(), 1);
  EXPECT_EQ(q.FieldByName("nome").AsString(), "x");
  EXPECT_EQ(&first, &q.FieldByName("NOME"));
  EXPECT_EQ(q.FindField("CODIGO"), nullptr);
}

}  // namespace
}  // namespace data
