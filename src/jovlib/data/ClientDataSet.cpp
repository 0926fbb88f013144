/*
 * Provides an in-memory dataset over a row store. It keeps its own field definitions for
 * CreateDataSet, and its own change-logging flag, which it pushes into the store after each load
 * and on each change. CopyFrom and CopyChanges load new rows and then take their definitions from
 * the loaded dataset, while CloneCursor attaches to the source's store. ChangeCount,
 * MergeChangeLog and SetLogChanges accept a dataset that has no store.
 */
#include "jovlib/data/ClientDataSet.h"

#include <utility>

namespace data {

ClientDataSet::ClientDataSet() {
  SetKeepDataOnClose(true);
}

ClientDataSet::ClientDataSet(std::string name) : ClientDataSet() {
  SetName(std::move(name));
}

void ClientDataSet::CreateDataSet() {
  if (defs_.empty()) Fail("No fields defined. Cannot create dataset");
  Load(defs_, {});
  Store()->SetLogChanges(logChanges_);
}

void ClientDataSet::EmptyDataSet() {
  CheckActive();
  Cancel();
  Store()->Clear();
}

void ClientDataSet::CopyFrom(const DataSet& source) {
  if (!source.Active()) Fail("Cannot copy from a closed dataset");
  Load(source.FieldDefs(), source.VisibleRows());
  Store()->SetLogChanges(logChanges_);
  defs_ = DataSet::FieldDefs();
}

void ClientDataSet::CopyChanges(const ClientDataSet& source) {
  if (!source.Active()) Fail("Cannot copy from a closed dataset");
  const RowStore& from = *source.Store();
  std::vector<Row> rows;
  for (size_t id : from.ChangedRows()) rows.push_back(from.At(id));
  Load(from.Defs(), std::move(rows));
  Store()->SetLogChanges(logChanges_);
  defs_ = DataSet::FieldDefs();
}

void ClientDataSet::CloneCursor(const ClientDataSet& source, bool reset) {
  if (!source.Store()) Fail("Missing data provider or data packet");
  Close();
  // Filtering stays off while the filter and index are changed, and it is turned on only at the
  // end.
  SetFiltered(false);
  SetFilter(reset ? std::string() : source.Filter());
  SetFilterOptions(reset ? FilterOptions{} : source.GetFilterOptions());
  SetIndexFieldNames(reset ? std::string() : source.IndexFieldNames(),
                     reset ? std::string() : source.IndexDescFields());
  SetFiltered(!reset && source.Filtered());
  Attach(source.Store());
  defs_ = DataSet::FieldDefs();
}

int ClientDataSet::ChangeCount() const {
  return Store() ? Store()->ChangeCount() : 0;
}

void ClientDataSet::MergeChangeLog() {
  if (Store()) Store()->MergeChangeLog();
}

bool ClientDataSet::LogChanges() const {
  return logChanges_;
}

void ClientDataSet::SetLogChanges(bool on) {
  logChanges_ = on;
  if (Store()) Store()->SetLogChanges(on);
}

}  // namespace data
