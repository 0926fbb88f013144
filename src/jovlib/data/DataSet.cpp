/*
 * Implements a cursor over a RowStore that several datasets can attach to. Each dataset keeps its
 * position pos_ either as a store row id, or as an index into view_, the list of row ids its
 * filter and index let through. It reads cells through a one-row cache checked against the store's
 * version. Edits go into buffer_ and reach the shared rows only on Post or Delete; the OnRow
 * handlers then shift each cursor's ids, view and position. Settings that shape the view are
 * applied by ApplyView and rolled back by Reapply when that throws.
 */
#include "jovlib/data/DataSet.h"

#include <algorithm>
#include <utility>

#include "jovlib/data/DataSetError.h"
#include "jovlib/data/FieldConvert.h"
#include "jovlib/data/FilterExpression.h"
#include "jovlib/data/ValueCompare.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace data {

namespace {

// The answer ViewFind gives for a row id that is not in the view.
constexpr size_t kNone = static_cast<size_t>(-1);
const Value kNull;
const FieldDefs kNoDefs;

// Field names compare without regard to ASCII case (no locale lookup: this is hot).
inline char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Splits a ';' list, trims each name and drops empty entries, so "CODCLI; VALOR" and
// "CODCLI;VALOR;" both give two names.
std::vector<std::string> NameList(std::string_view names) {
  std::vector<std::string> out;
  for (const std::string& n : rtl::Split(names, ';')) {
    std::string t = rtl::Trim(n);
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

}  // namespace

// An FNV-1a hash over the upper-cased bytes, so names that NameEqual treats as equal also hash
// alike.
size_t DataSet::NameHash::operator()(std::string_view s) const {
  size_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(Upper(c))) * 1099511628211ull;
  return h;
}

bool DataSet::NameEqual::operator()(std::string_view a, std::string_view b) const {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

DataSet::DataSet() = default;

DataSet::~DataSet() {
  Detach();
}

void DataSet::Fail(const std::string& message) const {
  throw DataSetError(name_.empty() ? message : name_ + ": " + message);
}

void DataSet::CheckActive() const {
  if (!active_) Fail("Cannot perform this operation on a closed dataset");
}

void DataSet::CheckBrowseMode() {
  CheckActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Post();
}

// ---- structure ----

const data::FieldDefs& DataSet::FieldDefs() const {
  return store_ ? store_->Defs() : kNoDefs;
}

Field& DataSet::Fields(int index) const {
  if (index < 0 || index >= FieldCount())
    Fail("List index out of bounds (" + rtl::IntToStr(index) + ")");
  return *fields_[index];
}

Field* DataSet::FindField(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : fields_[it->second].get();
}

Field& DataSet::FieldByName(std::string_view name) const {
  if (Field* f = FindField(name)) return *f;
  Fail("Field '" + std::string(name) + "' not found");
}

// A Field is only (dataset, position): the ones that still have a column are kept, so
// references taken before a reload stay usable.
void DataSet::BuildFields() {
  const data::FieldDefs& defs = FieldDefs();
  // Fields beyond the new column count are dropped. The kept ones lose their display and edit
  // formats, since their position may now belong to a different definition.
  fields_.resize(std::min(fields_.size(), defs.size()));
  for (auto& f : fields_) {
    f->SetDisplayFormat({});
    f->SetEditFormat({});
  }
  while (fields_.size() < defs.size())
    fields_.push_back(std::make_unique<Field>(*this, static_cast<int>(fields_.size())));
  // The name map is rebuilt from the current definitions, so lookups follow the new structure even
  // through kept Field objects.
  byName_.clear();
  for (size_t i = 0; i < defs.size(); ++i) byName_.emplace(defs[i].Name, static_cast<int>(i));
}

// ---- opening and closing ----

void DataSet::Load(data::FieldDefs defs, std::vector<Row> rows) {
  // Every row must hold exactly one value per definition. A mismatch fails before any store is
  // replaced, leaving the dataset as it was.
  for (const Row& r : rows)
    if (r.size() != defs.size())
      Fail("A row holds " + rtl::IntToStr(static_cast<long long>(r.size())) + " values for " +
           rtl::IntToStr(static_cast<long long>(defs.size())) + " fields");
  Attach(std::make_shared<RowStore>(std::move(defs), std::move(rows)));
}

void DataSet::LoadColumns(data::FieldDefs defs, data::ColumnStore rows) {
  // An empty column store may have no columns yet, so the width is only checked when rows exist.
  if (!rows.empty() && rows.Columns() != defs.size())
    Fail("A row holds " + rtl::IntToStr(static_cast<long long>(rows.Columns())) +
         " values for " + rtl::IntToStr(static_cast<long long>(defs.size())) + " fields");
  Attach(std::make_shared<RowStore>(std::move(defs), std::move(rows)));
}

void DataSet::Attach(std::shared_ptr<RowStore> store) {
  // The cursor state is reset and this dataset leaves its old store before joining the new one;
  // other datasets attached to the old store stay on it.
  EndCursor();
  Detach();
  store_ = std::move(store);
  store_->Attach(this);
  BuildFields();
  Activate();
}

void DataSet::Detach() {
  if (store_) store_->Detach(this);
}

void DataSet::Activate() {
  active_ = true;
  state_ = DataSetState::Browse;
  // ApplyView can throw on a bad filter or an unknown index field, in which case the dataset stays
  // closed rather than half open.
  try {
    ApplyView(false);
  } catch (...) {
    active_ = false;
    state_ = DataSetState::Inactive;
    throw;
  }
}

void DataSet::Open() {
  if (active_) return;
  if (!store_) Fail("Missing data provider or data packet");
  Activate();
}

void DataSet::EndCursor() {
  buffer_.clear();
  active_ = false;
  state_ = DataSetState::Inactive;
  view_.clear();
  useView_ = false;
  filter_.reset();
}

void DataSet::Close() {
  if (!active_) return;
  EndCursor();
  // Unless keepDataOnClose_ is set, the rows are dropped by swapping in an empty store with the
  // same definitions, so the Field objects stay valid. Only this dataset moves; clones keep the
  // old rows.
  if (!keepDataOnClose_ && store_ && store_->Size() > 0) {
    // Free the rows, keep the structure (and so the fields).
    auto empty = std::make_shared<RowStore>(store_->Defs(), std::vector<Row>{});
    Detach();
    store_ = std::move(empty);
    store_->Attach(this);
  }
}

// ---- the visible rows ----

size_t DataSet::Count() const {
  // Without a view, positions are store row ids.
  return useView_ ? view_.size() : (store_ ? store_->Size() : 0);
}

bool DataSet::Visible(size_t id) const {
  return !filter_ || filter_->Matches(store_->At(id));
}

// Cells are decoded as they are read and kept until the cursor moves or the rows change.
void DataSet::AimCache(size_t id) const {
  // The cache holds one row. It is dropped when the cursor aims at another row or the store's
  // version changes, so a read never returns a value from before the last change.
  if (cachedId_ == id && cachedVersion_ == store_->Version()) return;
  cached_.assign(store_->Defs().size(), Value());
  cachedHave_.assign(cached_.size(), false);
  cachedId_ = id;
  cachedVersion_ = store_->Version();
}

const Value& DataSet::StoredValue(size_t id, int index) const {
  AimCache(id);
  auto c = static_cast<size_t>(index);
  // Cells are decoded on first read only, so reading one field of a wide row decodes a single
  // cell.
  if (!cachedHave_[c]) {
    cached_[c] = store_->Cell(id, c);
    cachedHave_[c] = true;
  }
  return cached_[c];
}

const Row& DataSet::StoredRow(size_t id) const {
  AimCache(id);
  for (size_t c = 0; c < cached_.size(); ++c) StoredValue(id, static_cast<int>(c));
  return cached_;
}

bool DataSet::RowLess(size_t a, size_t b) const {
  const data::FieldDefs& defs = FieldDefs();
  for (const IndexKey& k : index_) {
    // Index keys compare case-sensitively, and FixedChar columns use the same padding rule as
    // Locate.
    CompareOptions opt{false, defs[k.column].DataType == FieldType::FixedChar};
    auto column = static_cast<size_t>(k.column);
    // Reads go to the store directly, since the cache holds a single row and sorting would keep
    // dropping it.
    int c = CompareValues(store_->Cell(a, column), store_->Cell(b, column), opt);
    if (c != 0) return k.descending ? c > 0 : c < 0;
  }
  // Equal keys fall back to the row id, so the order is total and ties keep store order; the
  // bisection in ViewInsertPos depends on this.
  return a < b;
}

size_t DataSet::ViewFind(size_t id) const {
  // Without a view, a row's position is its id. An unindexed view stays in ascending id order and
  // can be bisected; an indexed one has to be scanned.
  if (!useView_) return id < Count() ? id : kNone;
  auto it = index_.empty() ? std::lower_bound(view_.begin(), view_.end(), id)
                           : std::find(view_.begin(), view_.end(), id);
  return it != view_.end() && *it == id ? static_cast<size_t>(it - view_.begin()) : kNone;
}

size_t DataSet::ViewInsertPos(size_t id) const {
  // Bisecting with RowLess is valid because an indexed view is kept sorted by it.
  auto it = index_.empty() ? std::lower_bound(view_.begin(), view_.end(), id)
                           : std::lower_bound(view_.begin(), view_.end(), id,
                                              [this](size_t a, size_t b) { return RowLess(a, b); });
  return static_cast<size_t>(it - view_.begin());
}

void DataSet::ViewRemoveAt(size_t q) {
  view_.erase(view_.begin() + static_cast<ptrdiff_t>(q));
  // Removing a row before the cursor shifts it back; removing the current row leaves pos_ on its
  // follower.
  if (q < pos_) --pos_;
}

// Adds a visible row, keeping the cursor on its row.
void DataSet::ViewAdd(size_t id) {
  bool had = !view_.empty();
  size_t q = ViewInsertPos(id);
  view_.insert(view_.begin() + static_cast<ptrdiff_t>(q), id);
  // A row placed at or before the cursor pushes it forward. For example, in view [3,5,8] with the
  // cursor on 5 (pos 1), a row sorting to position 1 moves pos to 2, still on 5. In a view that
  // was empty, pos stays 0 on the new row.
  if (had && q <= pos_) ++pos_;
}

// Keeps pos_ within the visible rows; an empty view sets both Bof and Eof.
void DataSet::ClampPos() {
  size_t n = Count();
  if (n == 0) {
    pos_ = 0;
    bof_ = eof_ = true;
    between_ = false;
  } else if (pos_ >= n) {
    pos_ = n - 1;
    between_ = false;  // nothing followed: Next reaches the end
  }
}

void DataSet::GoTo(size_t id) {
  between_ = false;
  size_t q = ViewFind(id);
  // A row the view does not show leaves the cursor where it was, clamped into range.
  if (q == kNone) return ClampPos();
  pos_ = q;
  bof_ = eof_ = false;
}

void DataSet::ApplyView(bool keepPosition) {
  // The current row's id is taken before the view is rebuilt and looked up again at the end.
  size_t current = keepPosition && Count() > 0 ? RowIdAt(pos_) : kNone;
  const data::FieldDefs& defs = FieldDefs();
  std::unique_ptr<FilterExpression> filter;
  if (filtered_ && !rtl::Trim(filterText_).empty()) {
    try {
      filter =
          std::make_unique<FilterExpression>(filterText_, defs, filterOptions_.CaseInsensitive);
    } catch (const DataSetError& e) {
      // Raised again through Fail so the message carries the dataset's name.
      Fail(e.what());
    }
  }
  std::vector<IndexKey> index;
  std::vector<std::string> desc = NameList(indexNames_.second);
  for (const std::string& name : NameList(indexNames_.first)) {
    bool d = std::any_of(desc.begin(), desc.end(),
                         [&](const std::string& n) { return rtl::SameText(n, name); });
    // FieldByName throws on an unknown index field. filter_ and index_ are only replaced once both
    // are built, so a failure leaves the previous view in force.
    index.push_back({FieldByName(name).Index(), d});
  }
  filter_ = std::move(filter);
  index_ = std::move(index);
  useView_ = filter_ || !index_.empty();
  view_.clear();
  if (useView_) {
    // Ids are gathered in store order and then sorted by the index; a filter on its own keeps them
    // ascending, which ViewFind relies on.
    for (size_t id = 0; id < store_->Size(); ++id)
      if (Visible(id)) view_.push_back(id);
    if (!index_.empty())
      std::sort(view_.begin(), view_.end(), [this](size_t a, size_t b) { return RowLess(a, b); });
  }
  pos_ = 0;
  bof_ = true;
  eof_ = Count() == 0;
  between_ = false;
  if (current != kNone) GoTo(current);
}

// A setting that shapes the view: a failure to apply it restores the old one.
template <typename T>
void DataSet::Reapply(T& setting, T value, bool apply, bool keepPosition) {
  // A pending edit is posted first, so the buffer is never left over a row the new view may move
  // or hide.
  if (active_) CheckBrowseMode();
  T old = std::exchange(setting, std::move(value));
  // While the dataset is closed, or when the setting does not change what is shown (a filter text
  // while Filtered is off), the value is only stored.
  if (!active_ || !apply) return;
  try {
    ApplyView(keepPosition);
  } catch (...) {
    setting = std::move(old);
    throw;
  }
}

void DataSet::SetFilter(std::string text) {
  Reapply(filterText_, std::move(text), filtered_, false);
}

void DataSet::SetFiltered(bool on) {
  Reapply(filtered_, on, true, false);
}

void DataSet::SetFilterOptions(FilterOptions options) {
  Reapply(filterOptions_, options, filtered_, false);
}

void DataSet::SetIndexFieldNames(std::string names, std::string descFields) {
  std::pair<std::string, std::string> index{std::move(names), std::move(descFields)};
  // A new index keeps the cursor on its row, whereas filter changes send it to the first row.
  Reapply(indexNames_, std::move(index), true, true);
}

// ---- navigation ----

void DataSet::First() {
  CheckBrowseMode();
  between_ = false;
  pos_ = 0;
  bof_ = true;
  eof_ = Count() == 0;
}

void DataSet::Last() {
  CheckBrowseMode();
  between_ = false;
  size_t n = Count();
  pos_ = n ? n - 1 : 0;
  // Last sets Eof while standing on the last row; Bof is set only when there are no rows.
  eof_ = true;
  bof_ = n == 0;
}

void DataSet::Next() {
  CheckBrowseMode();
  size_t n = Count();
  if (n == 0) return;
  bof_ = false;
  // After another cursor took the current row away, pos_ already holds its follower. This Next
  // only clears the flag and stays, so the walk visits that row instead of skipping it.
  if (std::exchange(between_, false)) {
    eof_ = false;
  } else if (pos_ + 1 < n) {
    ++pos_;
    eof_ = false;
  } else {
    // On the last row, Next sets Eof without moving.
    eof_ = true;
  }
}

void DataSet::Prior() {
  CheckBrowseMode();
  between_ = false;
  if (Count() == 0) return;
  eof_ = false;
  if (pos_ > 0) {
    --pos_;
    bof_ = false;
  } else {
    bof_ = true;
  }
}

bool DataSet::Eof() const {
  // A closed dataset reports both ends, so walking loops end at once.
  return !active_ || eof_;
}

bool DataSet::Bof() const {
  return !active_ || bof_;
}

int DataSet::RecNo() const {
  CheckActive();
  return Count() == 0 ? 0 : static_cast<int>(pos_) + 1;
}

void DataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  // Numbers outside 1..Count are ignored, and the cursor stays where it is.
  if (recNo < 1 || static_cast<size_t>(recNo) > Count()) return;
  between_ = false;
  pos_ = static_cast<size_t>(recNo) - 1;
  bof_ = eof_ = false;
}

int DataSet::RecordCount() const {
  CheckActive();
  return static_cast<int>(Count());
}

bool DataSet::IsEmpty() const {
  // A pending insert into an empty dataset counts as a row.
  return !active_ || (Count() == 0 && state_ != DataSetState::Insert);
}

// ---- values ----

std::vector<Row> DataSet::VisibleRows() const {
  CheckActive();
  std::vector<Row> rows;
  rows.reserve(Count());
  // Rows come in view order, so the filter and index apply.
  for (size_t p = 0; p < Count(); ++p) rows.push_back(store_->At(RowIdAt(p)));
  return rows;
}

const Row& DataSet::CurrentRow() const {
  CheckActive();
  // While editing, reads come from the buffer, so unposted values are seen.
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return buffer_;
  if (Count() == 0) Fail("Cannot perform this operation on an empty dataset");
  return StoredRow(RowIdAt(pos_));
}

const Value& DataSet::CurrentValue(int index) const {
  CheckActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return buffer_[index];
  // Unlike CurrentRow, an empty dataset reads as null here instead of failing.
  if (Count() == 0) return kNull;
  return StoredValue(RowIdAt(pos_), index);
}

void DataSet::SetCurrentValue(int index, Value v) {
  CheckActive();
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
    Fail("Dataset not in edit or insert mode");
  buffer_[index] = std::move(v);
}

// ---- editing ----

void DataSet::Edit() {
  CheckActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
  if (Count() == 0) return Insert();
  editId_ = RowIdAt(pos_);
  // editId_ is a store id rather than a position, so the OnRow handlers can keep it pointing at
  // the same row when other cursors shift rows.
  buffer_ = store_->At(editId_);
  state_ = DataSetState::Edit;
}

void DataSet::Append() {
  CheckBrowseMode();
  buffer_.assign(FieldDefs().size(), Value());
  // appending_ decides at Post whether the row goes to the end or before the current row.
  appending_ = true;
  state_ = DataSetState::Insert;
}

void DataSet::Insert() {
  CheckBrowseMode();
  buffer_.assign(FieldDefs().size(), Value());
  appending_ = false;
  state_ = DataSetState::Insert;
}

void DataSet::Post() {
  CheckActive();
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  const data::FieldDefs& defs = FieldDefs();
  // Required fields are checked before anything changes, so a failure leaves the state and buffer
  // as they were.
  for (size_t i = 0; i < defs.size(); ++i)
    if (defs[i].Required && IsNull(buffer_[i]))
      Fail("Field '" + defs[i].Name + "' must have a value");
  // ApplyPost receives the stored row (nullptr for an insert) and the new values before the store
  // changes.
  ApplyPost(state_ == DataSetState::Insert ? nullptr : &StoredRow(editId_), buffer_);
  Row row = std::move(buffer_);
  buffer_.clear();
  bool inserting = state_ == DataSetState::Insert;
  // The state is already Browse when the store changes, so this dataset's own handlers do not
  // adjust or cancel an edit that has just ended.
  state_ = DataSetState::Browse;
  // The guard spans the store change so that LeftCurrentRow can tell this cursor's own change
  // apart.
  Mutating guard(*this);
  if (!inserting) return store_->UpdateRow(editId_, std::move(row));
  // An insert goes to the current row's id, pushing that row down; an append, or an insert into an
  // empty view, goes to the end. GoTo then finds the new row, or keeps the cursor clamped if the
  // filter hides it.
  size_t id = appending_ || Count() == 0 ? store_->Size() : RowIdAt(pos_);
  store_->InsertRow(id, std::move(row));
  GoTo(id);
}

void DataSet::Cancel() {
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  buffer_.clear();
  state_ = DataSetState::Browse;
}

void DataSet::Delete() {
  CheckActive();
  // Deleting during Insert only discards the unposted row.
  if (state_ == DataSetState::Insert) return Cancel();
  Cancel();
  if (Count() == 0) Fail("Cannot perform this operation on an empty dataset");
  // BeforeDelete can stop the delete without raising an error.
  if (!BeforeDelete()) return;
  ApplyDelete(StoredRow(RowIdAt(pos_)));
  Mutating guard(*this);
  store_->DeleteRow(RowIdAt(pos_));
  // The position is left to the delete handling, where the follower takes the deleted row's place;
  // only the end flags are set here.
  bof_ = eof_ = Count() == 0;
}

// ---- keeping the view in step with the shared rows ----

void DataSet::OnRowInserted(size_t id) {
  if (!active_) return;
  // A row inserted at or before the row being edited shifts that row's id.
  if (state_ == DataSetState::Edit && editId_ >= id) ++editId_;
  if (!useView_) {
    // Without a view, an insert at or before the cursor's row shifts pos_ so it stays on its row.
    // The first row into an empty store leaves pos_ at 0.
    if (store_->Size() > 1 && pos_ >= id) ++pos_;
    return;
  }
  // Ids at or after the new one move up by one before the new id joins, keeping the view's ids in
  // step with the store.
  for (size_t& e : view_)
    if (e >= id) ++e;
  if (Visible(id)) ViewAdd(id);
}

// The current row left the view (pos_ now holds its follower). When another cursor did
// it, this cursor's walk goes on with that follower instead of skipping it.
void DataSet::LeftCurrentRow() {
  // between_ is what Next reads to stay on the follower once; after a cursor's own change it is
  // false, so that cursor's Next moves past the follower.
  between_ = !mutating_;
}

void DataSet::OnRowModified(size_t id) {
  if (!active_ || !useView_) return;
  size_t q = ViewFind(id);
  bool visible = Visible(id);
  // A row that stays visible in an unindexed view keeps its place, since id order does not change.
  if (q != kNone && visible && index_.empty()) return;
  bool wasCurrent = q != kNone && q == pos_;
  if (q != kNone) ViewRemoveAt(q);
  if (visible) ViewAdd(id);
  // A current row that moved within the index is followed to its new place.
  if (wasCurrent && visible) pos_ = ViewFind(id);
  if (wasCurrent && !visible) LeftCurrentRow();
  ClampPos();
}

void DataSet::OnRowDeleted(size_t id) {
  if (!active_) return;
  // An edit of the deleted row is dropped; an edit of a later row follows its shifted id.
  if (state_ == DataSetState::Edit) {
    if (editId_ == id)
      Cancel();
    else if (editId_ > id)
      --editId_;
  }
  size_t q = ViewFind(id);
  // When the current row goes, pos_ will hold its follower, so the walk continues from it.
  if (q == pos_) LeftCurrentRow();
  if (!useView_) {
    // Without a view pos_ is an id: a deleted row before the cursor shifts it back, and a deleted
    // current row leaves it on the follower.
    if (pos_ > id) --pos_;
  } else {
    if (q != kNone) ViewRemoveAt(q);
    for (size_t& e : view_)
      if (e > id) --e;
  }
  ClampPos();
}

void DataSet::OnRowsCleared() {
  if (!active_) return;
  // Only an edit is cancelled; a pending insert keeps its buffer.
  if (state_ == DataSetState::Edit) Cancel();
  view_.clear();
  between_ = false;
  ClampPos();
}

// ---- Locate ----

bool DataSet::Locate(std::string_view fieldName, const Value& value, LocateOptions options) {
  return Locate(fieldName, std::vector<Value>{value}, options);
}

bool DataSet::Locate(std::string_view fieldNames, const std::vector<Value>& values,
                     LocateOptions options) {
  // Any pending edit is posted before the cursor can move.
  CheckBrowseMode();
  std::vector<std::string> names = NameList(fieldNames);
  if (names.size() != values.size())
    Fail("Locate: " + rtl::IntToStr(static_cast<long long>(names.size())) + " fields for " +
         rtl::IntToStr(static_cast<long long>(values.size())) + " values");
  std::vector<int> cols;
  std::vector<Value> keys;
  const rtl::FormatSettings& fs = rtl::DefaultFormatSettings();
  for (size_t i = 0; i < names.size(); ++i) {
    const FieldDef& def = FieldByName(names[i]).Def();
    cols.push_back(FieldByName(names[i]).Index());
    // Keys for text fields become text, so the number 1 becomes "1"; a null key stays null.
    if (IsNull(values[i]) || IsTextType(def.DataType)) {
      keys.push_back(IsNull(values[i]) ? Value()
                                       : Value(ValueToString(values[i], FieldType::Float, fs)));
      continue;
    }
    // Other keys are converted to the field's type, e.g. the text "20" becomes a number for a
    // Float field.
    try {
      keys.push_back(ToFieldValue(values[i], def, fs));
    } catch (const rtl::EConvertError&) {
      return false;  // a key that cannot be such a value matches no row
    }
  }
  // The search goes through the visible rows in view order and stops at the first match; on a miss
  // the cursor does not move.
  for (size_t p = 0; p < Count(); ++p) {
    if (KeyMatches(store_->At(RowIdAt(p)), cols, keys, options)) {
      between_ = false;
      pos_ = p;
      bof_ = eof_ = false;
      return true;
    }
  }
  return false;
}

bool DataSet::KeyMatches(const Row& row, const std::vector<int>& cols,
                         const std::vector<Value>& keys, LocateOptions options) const {
  const data::FieldDefs& defs = FieldDefs();
  for (size_t i = 0; i < cols.size(); ++i) {
    const Value& v = row[cols[i]];
    const Value& k = keys[i];
    // A null key matches only a null cell, and a null cell matches only a null key.
    if (IsNull(k) || IsNull(v)) {
      if (IsNull(k) != IsNull(v)) return false;
      continue;
    }
    const FieldDef& def = defs[cols[i]];
    if (options.PartialKey && IsTextType(def.DataType)) {
      std::string text = ValueToString(v, def.DataType, rtl::DefaultFormatSettings());
      // For text fields, Locate always builds a text or null key, and nulls are handled above, so
      // the key here holds a string.
      if (!StartsWithText(text, std::get<std::string>(k), options.CaseInsensitive)) return false;
    } else {
      // Without PartialKey the whole value must match, and FixedChar values compare without their
      // padding.
      CompareOptions opt{options.CaseInsensitive, def.DataType == FieldType::FixedChar};
      if (CompareValues(v, k, opt) != 0) return false;
    }
  }
  return true;
}

}  // namespace data
