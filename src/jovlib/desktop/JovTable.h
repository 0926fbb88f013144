#pragma once
// A table of the ERP opened by name on a TJovDatabase: every column of its rows, ordered
// by the index fields (a trailing " ASC" dropped), on Oracle in the connection user's
// schema. Post inserts or updates and Delete deletes the row in the table, found by the
// index fields (its key), every value bound; failures raise DatabaseError. The writes run
// on the connection's transaction; the caller commits. It is the type of the grid's
// company row.
#include <string>
#include <vector>

#include "jovlib/db/JovQuery.h"

namespace desktop {

class TJovCustomTable : public db::TJovQuery {
 public:
  TJovCustomTable() { SetBloqueiaDelete(false); }
  // Also sets the schema: the connection's user on Oracle, none elsewhere.
  void SetDatabase(db::TJovCustomDatabase* database);
  const std::string& TableName() const { return tableName_; }
  void SetTableName(std::string name) { tableName_ = std::move(name); }
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(std::string names) { indexFieldNames_ = std::move(names); }
  const std::string& SchemaName() const { return schemaName_; }
  // The index fields, the table's key.
  std::vector<std::string> KeyFields() const;

  // Reads the table; names that are no plain identifiers raise DatabaseError.
  void Open() override;

 protected:
  void ApplyPost(const data::Row* old, const data::Row& row) override;
  void ApplyDelete(const data::Row& row) override;

 private:
  std::string QualifiedName() const;
  // Adds " WHERE K1 = :K0 AND ..." over the key fields' values in `row`, bound.
  void KeyCondition(db::TJovQuery& q, const data::Row& row) const;
  void Run(db::TJovQuery& q, const std::string& what);

  std::string tableName_;
  std::string indexFieldNames_;
  std::string schemaName_;
};

class TJovTable : public TJovCustomTable {
 public:
  // Moves to the last record and inserts a new one there.
  void Append();
};

// Index field names without a trailing " ASC" (any case).
std::string LimpaIndice(const std::string& nomes);

}  // namespace desktop
