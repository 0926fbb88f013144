/*
 * Exercises ClientDataSet through the cursor API it inherits from DataSet. A fixture builds a
 * four-column customer table with CreateDataSet, appends sample rows with Append and Post, and
 * reads them back by walking First and Next. The tests pin down several behaviours: where the
 * cursor lands after insert, edit, delete and filtering, how Locate converts keys, how an index
 * orders rows, and how clones sharing the same rows keep each cursor on its own row while another
 * cursor changes them.
 */
#include "jovlib/data/ClientDataSet.h"

#include <gtest/gtest.h>

#include "jovlib/data/DataSetError.h"

namespace data {
namespace {

// Customers: CODCLI, CNPJ, NOME, VALOR.
class ClientDataSetTest : public ::testing::Test {
 protected:
  // Every test starts from an open, empty table; the definitions must be assigned before
  // CreateDataSet, which builds from them.
  void SetUp() override {
    cds.FieldDefs() = {{"CODCLI", FieldType::String, 5},
                       {"CNPJ", FieldType::String, 18},
                       {"NOME", FieldType::String, 40},
                       {"VALOR", FieldType::Float}};
    cds.CreateDataSet();
  }
  // Append puts a row of nulls in the edit buffer, and Post writes it after the last stored row.
  void Add(const char* cod, const char* cnpj, const char* nome, double valor) {
    cds.Append();
    cds.FieldByName("CODCLI").SetAsString(cod);
    cds.FieldByName("CNPJ").SetAsString(cnpj);
    cds.FieldByName("NOME").SetAsString(nome);
    cds.FieldByName("VALOR").SetAsFloat(valor);
    cds.Post();
  }
  void AddSample() {
    Add("1", "11.111.111/0001-11", "João Silva", 10);
    Add("2", "22.222.222/0001-22", "Maria Souza", 20);
    Add("3", "33.333.333/0001-33", "JOSÉ SANTOS", 30);
  }
  // Gathers the codes in cursor order, so a result such as "2431" states both which rows are
  // visible and their order; it leaves the cursor at the end.
  static std::string Codes(DataSet& ds) {
    std::string seen;
    for (ds.First(); !ds.Eof(); ds.Next()) seen += ds.FieldByName("CODCLI").AsString();
    return seen;
  }
  std::string Current() { return cds.FieldByName("CODCLI").AsString(); }

  ClientDataSet cds{"CDSClientes"};
};

// Each Post leaves the cursor on the new last row, so RecNo is 3 before the walk starts.
TEST_F(ClientDataSetTest, AppendPostsAtTheEndAndStandsOnTheNewRow) {
  EXPECT_TRUE(cds.IsEmpty());
  AddSample();
  EXPECT_EQ(cds.RecordCount(), 3);
  EXPECT_EQ(cds.RecNo(), 3);
  EXPECT_EQ(Current(), "3");
  EXPECT_EQ(Codes(cds), "123");
}

// The inserted row takes the current row's place in the store: with the cursor on row 2, Post
// stores code 9 at index 1, pushing codes 2 and 3 down, and the cursor stays at RecNo 2 on the new
// row.
TEST_F(ClientDataSetTest, InsertGoesBeforeTheCurrentRow) {
  AddSample();
  cds.SetRecNo(2);
  cds.Insert();
  EXPECT_EQ(cds.State(), DataSetState::Insert);
  EXPECT_TRUE(cds.FieldByName("CODCLI").IsNull());
  cds.FieldByName("CODCLI").SetAsString("9");
  cds.Post();
  EXPECT_EQ(cds.RecNo(), 2);
  EXPECT_EQ(Codes(cds), "1923");
}

// During Edit, field reads come from the pending buffer, so Cancel brings back the stored value.
// Next posts the buffer first, and an Append that is then cancelled stores nothing.
TEST_F(ClientDataSetTest, EditPostAndCancel) {
  AddSample();
  cds.First();
  cds.Edit();
  EXPECT_EQ(cds.State(), DataSetState::Edit);
  cds.FieldByName("NOME").SetAsString("Outro");
  EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Outro");  // the pending row is read
  cds.Cancel();
  EXPECT_EQ(cds.State(), DataSetState::Browse);
  EXPECT_EQ(cds.FieldByName("NOME").AsString(), "João Silva");
  cds.Edit();
  cds.FieldByName("NOME").SetAsString("Outro");
  cds.Next();  // moving posts the pending row
  cds.First();
  EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Outro");
  cds.Append();
  cds.Cancel();
  EXPECT_EQ(cds.RecordCount(), 3);
}

// With no row to copy into the buffer, Edit switches to Insert.
TEST_F(ClientDataSetTest, EditOnEmptyDatasetInserts) {
  cds.Edit();
  EXPECT_EQ(cds.State(), DataSetState::Insert);
  cds.FieldByName("CODCLI").SetAsString("1");
  cds.Post();
  EXPECT_EQ(cds.RecordCount(), 1);
}

// Deleting row 2 of codes 1,2,3 keeps the position, so code 3 moves into it. Deleting the last row
// leaves the position past the end, and it is clamped back to code 1. Deleting from an empty
// dataset throws.
TEST_F(ClientDataSetTest, DeleteMovesToTheNextRow) {
  AddSample();
  cds.SetRecNo(2);
  cds.Delete();
  EXPECT_EQ(Current(), "3");
  EXPECT_EQ(cds.RecordCount(), 2);
  cds.Last();
  cds.Delete();  // the last row: the one before becomes current
  EXPECT_EQ(Current(), "1");
  cds.Delete();
  EXPECT_TRUE(cds.IsEmpty());
  EXPECT_THROW(cds.Delete(), DataSetError);
}

// The sixth member of the definition marks A as required. Post checks this before touching the
// rows, so the failure leaves the dataset in Insert, and the message starts with the dataset's
// name.
TEST_F(ClientDataSetTest, RequiredFieldMustHaveAValue) {
  ClientDataSet req("CDSReq");
  req.FieldDefs() = {{"A", FieldType::String, 5, 0, 0, true}};
  req.CreateDataSet();
  req.Append();
  try {
    req.Post();
    FAIL();
  } catch (const DataSetError& e) {
    EXPECT_STREQ(e.what(), "CDSReq: Field 'A' must have a value");
  }
  EXPECT_EQ(req.State(), DataSetState::Insert);
}

// RecordCount throws while the dataset is closed; after reopening, the three rows are back.
// EmptyDataSet drops the rows but keeps all four fields.
TEST_F(ClientDataSetTest, CloseKeepsRowsAndEmptyDataSetRemovesThem) {
  AddSample();
  cds.Close();
  EXPECT_THROW(cds.RecordCount(), DataSetError);
  cds.Open();
  EXPECT_EQ(cds.RecordCount(), 3);
  cds.EmptyDataSet();
  EXPECT_TRUE(cds.IsEmpty());
  EXPECT_EQ(cds.FieldCount(), 4);
}

// Without CreateDataSet there is nothing to open, and CreateDataSet itself fails when no
// definitions were given.
TEST_F(ClientDataSetTest, NeverCreatedDatasetDoesNotOpen) {
  ClientDataSet none("CDSNada");
  EXPECT_THROW(none.Open(), DataSetError);
  EXPECT_THROW(none.CreateDataSet(), DataSetError);  // no definitions
}

// Each case starts from the last row (code 3), so a miss must leave the cursor there.
TEST_F(ClientDataSetTest, LocateOnOneOrMoreFields) {
  AddSample();
  struct Case {
    const char* fields;
    std::vector<Value> keys;
    LocateOptions options;
    const char* found;  // nullptr: not found
  };
  // Keys are converted to the field's type first: the text "20" becomes a number for VALOR and
  // finds code 2, "vinte" cannot convert and finds nothing, and the number 1 becomes "1" for
  // CODCLI. Without PartialKey the whole value must match, and the lower-case name only matches
  // with CaseInsensitive.
  const Case cases[] = {
      {"CNPJ", {std::string("22.222.222/0001-22")}, {}, "2"},
      {"NOME", {std::string("maria souza")}, {}, nullptr},
      {"NOME", {std::string("maria souza")}, {.CaseInsensitive = true}, "2"},
      {"NOME", {std::string("josé")}, {.CaseInsensitive = true, .PartialKey = true}, "3"},
      {"NOME", {std::string("Jo")}, {.PartialKey = true}, "1"},
      {"NOME", {std::string("Jo")}, {}, nullptr},
      {"CODCLI;VALOR", {std::string("3"), 30.0}, {}, "3"},
      {"CODCLI; VALOR", {std::string("3"), int64_t{20}}, {}, nullptr},
      {"VALOR", {std::string("20")}, {}, "2"},  // text key read as a number
      {"VALOR", {std::string("vinte")}, {}, nullptr},
      {"CODCLI", {int64_t{1}}, {}, "1"},  // number key against a text field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    cds.Last();
    EXPECT_EQ(cds.Locate(c.fields, c.keys, c.options), c.found != nullptr);
    EXPECT_EQ(Current(), c.found ? c.found : "3");  // not found: the cursor stays
  }
  // A field list whose length differs from the key list, or an unknown field name, throws instead
  // of answering false.
  EXPECT_THROW(cds.Locate("CODCLI;NOME", {std::string("1")}), DataSetError);
  EXPECT_THROW(cds.Locate("XPTO", std::string("1")), DataSetError);
}

// FixedChar values compare without their trailing padding, so the unpadded key finds the padded
// value, which still reads back padded. A null key finds the first row whose UF was never set.
TEST_F(ClientDataSetTest, LocateFindsNullAndIgnoresCharPadding) {
  ClientDataSet ceps("CDSCEPs");
  ceps.FieldDefs() = {{"CEP", FieldType::FixedChar, 8}, {"UF", FieldType::String, 2}};
  ceps.CreateDataSet();
  ceps.Append();
  ceps.FieldByName("CEP").SetAsString("8900    ");
  ceps.Post();
  ceps.Append();
  ceps.FieldByName("CEP").SetAsString("01001000");
  ceps.FieldByName("UF").SetAsString("SP");
  ceps.Post();
  EXPECT_TRUE(ceps.Locate("CEP", std::string("8900")));
  EXPECT_EQ(ceps.FieldByName("CEP").AsString(), "8900    ");
  EXPECT_TRUE(ceps.Locate("UF", Value()));
  EXPECT_EQ(ceps.RecNo(), 1);
}

// SetFilter only stores the text while Filtered is off. Once it is on, RecordCount, the walk and
// Locate all see just the two rows with VALOR of at least 20, and a new filter text applies at
// once.
TEST_F(ClientDataSetTest, RecordCountAndLocateSeeOnlyFilteredRows) {
  AddSample();
  cds.SetFilter("VALOR >= 20");
  EXPECT_EQ(cds.RecordCount(), 3);  // not applied until Filtered
  cds.SetFiltered(true);
  EXPECT_EQ(cds.RecordCount(), 2);
  EXPECT_EQ(Codes(cds), "23");
  EXPECT_FALSE(cds.Locate("CODCLI", std::string("1")));
  cds.SetFilter("CODCLI = '1'");
  EXPECT_EQ(cds.RecordCount(), 1);
  cds.SetFiltered(false);
  EXPECT_EQ(cds.RecordCount(), 3);
}

// The first row (VALOR 10) edited to 99 leaves the view, and the cursor lands on its follower,
// code 2. Code 4 (VALOR 50) is stored but hidden, and the cursor stays put. Code 5 (VALOR 5) is
// visible and becomes current.
TEST_F(ClientDataSetTest, RowsEditedOutOfTheFilterLeaveIt) {
  AddSample();
  cds.SetFilter("VALOR < 25");
  cds.SetFiltered(true);
  cds.First();
  cds.Edit();
  cds.FieldByName("VALOR").SetAsFloat(99);
  cds.Post();
  EXPECT_EQ(cds.RecordCount(), 1);
  EXPECT_EQ(Current(), "2");  // the next row takes its place
  Add("4", "", "Novo", 50);   // appended outside the filter: stored, not visible
  EXPECT_EQ(cds.RecordCount(), 1);
  Add("5", "", "Novo", 5);
  EXPECT_EQ(cds.RecordCount(), 2);
  EXPECT_EQ(Current(), "5");
  cds.SetFiltered(false);
  EXPECT_EQ(Codes(cds), "12345");
}

// A filter that fails to parse, or names an unknown field, throws when applied. Filtered goes back
// to false so all three rows stay visible, and the error is raised with the dataset's name in
// front.
TEST_F(ClientDataSetTest, BadFilterRaisesWhenApplied) {
  AddSample();
  cds.SetFilter("NOME = 'x' AND");
  EXPECT_THROW(cds.SetFiltered(true), DataSetError);
  EXPECT_FALSE(cds.Filtered());  // a failed setting leaves the old one in force
  EXPECT_EQ(cds.RecordCount(), 3);
  cds.SetFilter("PRECO = 1");
  try {
    cds.SetFiltered(true);
    FAIL();
  } catch (const DataSetError& e) {
    EXPECT_STREQ(e.what(), "CDSClientes: Field 'PRECO' not found");
  }
}

// Sorted by NOME then VALOR, the rows are A10 (2), A20 (4), B10 (3), B30 (1), giving "2431"; with
// VALOR descending, A20, A10, B30, B10 give "4213". A new A15 falls between codes 4 and 2 at RecNo
// 2, and an empty index restores store order.
TEST_F(ClientDataSetTest, IndexFieldNamesOrdersRows) {
  Add("1", "", "B", 30);
  Add("2", "", "A", 10);
  Add("3", "", "B", 10);
  Add("4", "", "A", 20);
  cds.SetRecNo(3);
  cds.SetIndexFieldNames("NOME;VALOR");
  EXPECT_EQ(Current(), "3");  // the cursor keeps its row
  EXPECT_EQ(Codes(cds), "2431");
  cds.SetIndexFieldNames("NOME;VALOR", "VALOR");
  EXPECT_EQ(Codes(cds), "4213");
  Add("5", "", "A", 15);  // placed by the index
  EXPECT_EQ(cds.RecNo(), 2);
  EXPECT_EQ(Codes(cds), "45213");
  cds.SetIndexFieldNames("");
  EXPECT_EQ(Codes(cds), "12345");
}

// The clone has its own cursor, filter and position. Its edit reaches the source's rows without
// moving the source's cursor, and a row with code 2 inserted ahead of it joins its filtered view
// while it stays on the edited row. Emptying the source also empties the clone.
TEST_F(ClientDataSetTest, CloneSharesRowsWithItsOwnCursorAndFilter) {
  AddSample();
  ClientDataSet clone("CDSClone");
  clone.CloneCursor(cds);
  clone.SetFilter("CODCLI = '2'");
  clone.SetFiltered(true);
  EXPECT_EQ(clone.RecordCount(), 1);
  cds.First();
  clone.Edit();
  clone.FieldByName("NOME").SetAsString("Alterado");
  clone.Post();
  EXPECT_EQ(Current(), "1");  // the source's cursor stays on its row
  cds.Next();
  EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Alterado");
  cds.First();
  cds.Insert();  // a row inserted before the clone's current row
  cds.FieldByName("CODCLI").SetAsString("2");
  cds.Post();
  EXPECT_EQ(clone.RecordCount(), 2);
  EXPECT_EQ(clone.FieldByName("NOME").AsString(), "Alterado");  // still on its row
  cds.EmptyDataSet();
  EXPECT_TRUE(clone.IsEmpty());
}

// At code 2, the clone's edit pushes the walk's current row out of the filter, so the position
// already holds code 3 and the next Next stays there rather than skipping it. At code 3, the
// clone's delete does the same for code 4. All four codes are visited, and only 1 and 4 still pass
// the filter.
TEST_F(ClientDataSetTest, WalkGoesOnWhenAnotherCursorTakesItsRowAway) {
  AddSample();
  Add("4", "", "Quarto", 40);
  ClientDataSet clone("CDSClone");
  clone.CloneCursor(cds, true);
  cds.SetFilter("VALOR < 100");
  cds.SetFiltered(true);
  std::string visited;
  for (cds.First(); !cds.Eof(); cds.Next()) {
    visited += Current();
    if (Current() == "2") {  // stamp the current row out of the walk's filter
      ASSERT_TRUE(clone.Locate("CODCLI", std::string("2")));
      clone.Edit();
      clone.FieldByName("VALOR").SetAsFloat(100);
      clone.Post();
    } else if (Current() == "3") {  // and delete the next current row
      ASSERT_TRUE(clone.Locate("CODCLI", std::string("3")));
      clone.Delete();
    }
  }
  EXPECT_EQ(visited, "1234");
  EXPECT_EQ(cds.RecordCount(), 2);
}

// Ordered by name with a case-sensitive comparison, the codes run 4, 3, 1, 2, since upper-case O
// sorts before lower-case o. Deleting code 1 through the source leaves the clone on code 2;
// renaming code 2 re-sorts it to the front, and the clone follows it to RecNo 1.
TEST_F(ClientDataSetTest, OrderedCloneFollowsChangesOfItsSource) {
  AddSample();
  Add("4", "", "Ana", 5);
  ClientDataSet byName("CDSPorNome");
  byName.CloneCursor(cds, true);
  byName.SetIndexFieldNames("NOME");
  EXPECT_EQ(Codes(byName), "4312");
  byName.Last();  // Maria Souza
  cds.First();
  cds.Delete();  // João Silva, before it in the index
  EXPECT_EQ(byName.FieldByName("CODCLI").AsString(), "2");
  cds.Edit();  // Maria Souza becomes the first by name
  cds.FieldByName("NOME").SetAsString("Aaron");
  cds.Post();
  EXPECT_EQ(byName.RecNo(), 1);
  EXPECT_EQ(byName.FieldByName("NOME").AsString(), "Aaron");
  EXPECT_EQ(Codes(byName), "243");
}

// The copy takes the filtered rows (codes 2 and 3) and the definitions with their sizes, and
// starts with no logged changes. It holds its own rows: an edit in it leaves the source's row
// unchanged.
TEST_F(ClientDataSetTest, CopyFromTakesStructureAndVisibleRows) {
  AddSample();
  cds.SetFilter("VALOR > 10");
  cds.SetFiltered(true);
  ClientDataSet copy("CDSCopia");
  copy.CopyFrom(cds);
  EXPECT_EQ(copy.FieldCount(), 4);
  EXPECT_EQ(copy.FieldDefs()[1].Size, 18);
  EXPECT_EQ(Codes(copy), "23");
  EXPECT_EQ(copy.ChangeCount(), 0);
  copy.First();
  copy.Edit();
  copy.FieldByName("NOME").SetAsString("Só na cópia");
  copy.Post();
  cds.First();
  EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Maria Souza");
}

// After the merge, editing code 2 and appending code 4 log two changes. CopyChanges takes just
// those rows, with their new values, and a second merge empties the log again.
TEST_F(ClientDataSetTest, ChangesCanBeCopiedAndMerged) {
  AddSample();
  cds.MergeChangeLog();
  EXPECT_EQ(cds.ChangeCount(), 0);
  cds.SetRecNo(2);
  cds.Edit();
  cds.FieldByName("VALOR").SetAsFloat(21);
  cds.Post();
  Add("4", "", "Novo", 40);
  EXPECT_EQ(cds.ChangeCount(), 2);
  ClientDataSet changes("CDSProdAlter");
  changes.CopyChanges(cds);
  EXPECT_EQ(Codes(changes), "24");
  changes.First();
  EXPECT_EQ(changes.FieldByName("VALOR").AsFloat(), 21);
  cds.MergeChangeLog();
  EXPECT_EQ(cds.ChangeCount(), 0);
}

}  // namespace
}  // namespace data
