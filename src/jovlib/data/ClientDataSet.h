#pragma once
// The in-memory dataset: built from field definitions or copied from another dataset,
// filled and edited by the program; its rows survive Close and Open.
#include <string>

#include "jovlib/data/DataSet.h"

namespace data {

class ClientDataSet : public DataSet {
 public:
  ClientDataSet();
  explicit ClientDataSet(std::string name);

  // The definitions CreateDataSet builds from; after a load or copy, the current ones.
  using DataSet::FieldDefs;
  data::FieldDefs& FieldDefs() { return defs_; }
  // An empty table with the definitions; opens it.
  void CreateDataSet();
  // Removes every row (also for clones sharing them).
  void EmptyDataSet();

  // Structure and visible rows of source (in its order), replacing this dataset's data.
  // The copy starts with an empty change log; filter and index settings are kept.
  void CopyFrom(const DataSet& source);
  // Structure and the rows inserted or modified in source since its change log began.
  void CopyChanges(const ClientDataSet& source);
  // A second cursor over source's rows: changes through either show in both. Without
  // reset the filter and index settings of source are taken over.
  void CloneCursor(const ClientDataSet& source, bool reset = false);

  int ChangeCount() const;
  void MergeChangeLog();
  bool LogChanges() const;
  void SetLogChanges(bool on);

 private:
  data::FieldDefs defs_;
  bool logChanges_ = true;
};

}  // namespace data
