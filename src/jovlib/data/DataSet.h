#pragma once
// The dataset model shared by query results and in-memory client datasets: ordered
// fields, a cursor over the rows, editing, Locate, filters and an optional ordering.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "jovlib/data/Field.h"
#include "jovlib/data/FieldDef.h"
#include "jovlib/data/RowStore.h"

namespace data {

class FilterExpression;

enum class DataSetState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
  bool CaseInsensitive = false;
  bool PartialKey = false;  // text fields: the value starts with the key
};

struct FilterOptions {
  bool CaseInsensitive = false;
};

class DataSet : private RowObserver {
 public:
  DataSet();
  virtual ~DataSet();
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  // The component name; errors carry it in front of their message.
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Structure of the data (empty before the first load).
  const data::FieldDefs& FieldDefs() const;
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  Field& Fields(int index) const;
  // Case-insensitive; FieldByName raises "Field 'X' not found", FindField answers nullptr.
  Field& FieldByName(std::string_view name) const;
  Field* FindField(std::string_view name) const;

  // Takes the rows (moved in), opens and stands on the first row. Every row holds one
  // value per definition.
  void Load(data::FieldDefs defs, std::vector<Row> rows);
  void LoadColumns(data::FieldDefs defs, data::ColumnStore rows);

  bool Active() const { return active_; }
  void SetActive(bool on) { on ? Open() : Close(); }
  // Reopens: a client dataset its rows, a closed query its structure without rows;
  // raises when nothing was ever loaded.
  virtual void Open();
  // Cancels a pending edit. A query frees its rows; a client dataset keeps them.
  virtual void Close();
  DataSetState State() const { return state_; }

  // Navigation posts a pending edit first. Reading or moving a closed dataset raises.
  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() const;
  bool Bof() const;
  int RecNo() const;  // 1-based within the visible rows, 0 when there are none
  void SetRecNo(int recNo);
  int RecordCount() const;  // visible rows: those that pass the filter
  bool IsEmpty() const;     // true also when closed

  // Edit on an empty dataset inserts. Append adds at the end, Insert before the current
  // row. Post stores the pending row; Cancel drops it.
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();

  // Searches the visible rows from the first; on success the cursor moves there. Fields
  // are separated by ';', one value per field.
  bool Locate(std::string_view fieldNames, const std::vector<data::Value>& values,
              LocateOptions options = {});
  bool Locate(std::string_view fieldNames, std::initializer_list<data::Value> values,
              LocateOptions options = {}) {
    return Locate(fieldNames, std::vector<data::Value>(values), options);
  }
  bool Locate(std::string_view fieldName, const data::Value& value, LocateOptions options = {});

  // Filter text: comparisons (= <> < > <= >=), LIKE with % and _, IN (...), IS [NOT] NULL,
  // AND/OR/NOT, parentheses, UPPER/LOWER/TRIM, 'quoted' literals with '' escapes, numbers.
  // A null compares as false. Applied while Filtered is on; a bad text raises when applied.
  const std::string& Filter() const { return filterText_; }
  void SetFilter(std::string text);
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool on);
  FilterOptions GetFilterOptions() const { return filterOptions_; }
  void SetFilterOptions(FilterOptions options);

  // Ordering by fields separated by ';' (ascending); fields also named in descFields are
  // descending. Empty: the rows' own order.
  const std::string& IndexFieldNames() const { return indexNames_.first; }
  const std::string& IndexDescFields() const { return indexNames_.second; }
  void SetIndexFieldNames(std::string names, std::string descFields = "");

  // The current row as stored (the pending row while editing); for copying.
  const Row& CurrentRow() const;
  // Copies of the visible rows in their order.
  std::vector<Row> VisibleRows() const;

 protected:
  // Called by Delete; answering false refuses the deletion silently.
  virtual bool BeforeDelete() { return true; }
  // Called by Post before the row is stored (`old`: the row as it was, nullptr for an
  // insert) and by Delete before the row goes; raising leaves the dataset as it was.
  virtual void ApplyPost(const Row* /*old*/, const Row& /*row*/) {}
  virtual void ApplyDelete(const Row& /*row*/) {}
  // Client datasets keep their rows when closed.
  void SetKeepDataOnClose(bool keep) { keepDataOnClose_ = keep; }
  // Opens over existing rows (a clone shares them with its source).
  void Attach(std::shared_ptr<RowStore> store);
  const std::shared_ptr<RowStore>& Store() const { return store_; }
  [[noreturn]] void Fail(const std::string& message) const;
  void CheckActive() const;
  void CheckBrowseMode();

 private:
  friend class Field;
  const data::Value& CurrentValue(int index) const;
  void SetCurrentValue(int index, data::Value v);
  void Detach();
  void EndCursor();
  void BuildFields();
  void Activate();
  void ApplyView(bool keepPosition);
  template <typename T>
  void Reapply(T& setting, T value, bool apply, bool keepPosition);
  size_t Count() const;
  size_t RowIdAt(size_t pos) const { return useView_ ? view_[pos] : pos; }
  bool Visible(size_t id) const;
  // The stored row or value decoded; valid until the cursor moves or the rows change.
  const Row& StoredRow(size_t id) const;
  const Value& StoredValue(size_t id, int index) const;
  void AimCache(size_t id) const;
  bool RowLess(size_t a, size_t b) const;
  size_t ViewFind(size_t id) const;
  size_t ViewInsertPos(size_t id) const;
  void ViewRemoveAt(size_t q);
  void ViewAdd(size_t id);
  void ClampPos();
  void LeftCurrentRow();
  struct Mutating {
    explicit Mutating(DataSet& ds) : ds_(ds) { ds_.mutating_ = true; }
    ~Mutating() { ds_.mutating_ = false; }
    DataSet& ds_;
  };
  void GoTo(size_t id);
  bool KeyMatches(const Row& row, const std::vector<int>& cols,
                  const std::vector<data::Value>& keys, LocateOptions options) const;

  void OnRowInserted(size_t id) override;
  void OnRowModified(size_t id) override;
  void OnRowDeleted(size_t id) override;
  void OnRowsCleared() override;

  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  struct IndexKey {
    int column;
    bool descending;
  };

  std::string name_;
  std::shared_ptr<RowStore> store_;
  mutable Row cached_;
  mutable std::vector<bool> cachedHave_;
  mutable size_t cachedId_ = SIZE_MAX;
  mutable uint64_t cachedVersion_ = 0;
  std::vector<std::unique_ptr<Field>> fields_;
  std::unordered_map<std::string, int, NameHash, NameEqual> byName_;
  bool active_ = false;
  bool keepDataOnClose_ = false;
  DataSetState state_ = DataSetState::Inactive;

  // The visible rows: every row in stored order unless a filter or an index is in force.
  bool useView_ = false;
  std::vector<size_t> view_;
  size_t pos_ = 0;
  bool bof_ = true;
  bool eof_ = true;
  // Another cursor took the current row out of this view: pos_ already stands on the
  // row that followed it, so the next Next stays there.
  bool between_ = false;
  bool mutating_ = false;  // this cursor's own Post or Delete is being applied

  Row buffer_;              // the pending row in edit and insert state
  size_t editId_ = 0;       // the row being edited
  bool appending_ = false;  // insert state: at the end, or before the current row

  std::string filterText_;
  bool filtered_ = false;
  FilterOptions filterOptions_;
  std::unique_ptr<FilterExpression> filter_;
  std::pair<std::string, std::string> indexNames_;  // fields, descending fields
  std::vector<IndexKey> index_;
};

}  // namespace data
