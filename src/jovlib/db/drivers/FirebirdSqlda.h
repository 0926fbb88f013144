#pragma once
// An XSQLDA with its data buffers: describes result columns and reads their values.
#include <ibase.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "jovlib/data/FieldDef.h"
#include "jovlib/db/drivers/Driver.h"

namespace db::drivers {

class FirebirdSqlda {
 public:
  explicit FirebirdSqlda(int n = 1) { Resize(n); }

  // Room for n variables; earlier contents are lost.
  void Resize(int n);
  XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(memory_.get()); }
  int Count() const { return reinterpret_cast<const XSQLDA*>(memory_.get())->sqld; }
  XSQLVAR& Var(int i) { return Get()->sqlvar[i]; }

  // Points every variable at a buffer of its described size (and a null indicator).
  void AllocateBuffers();

  Column Describe(int i);

  // Reads a blob's bytes from its id.
  using BlobReader = std::function<std::string(const ISC_QUAD&)>;
  data::Value Read(int i, const BlobReader& readBlob);
  // The bytes of a non-null CHAR or VARCHAR value in the fetch buffer, valid until the
  // next fetch; nothing for a null or another type.
  std::optional<std::string_view> Text(int i);

 private:
  std::unique_ptr<char[]> memory_;
  std::vector<char> data_;
};

// Firebird's day count (from 1858-11-17) and time (1/10000 s) to TDateTime and back.
double FirebirdToDateTime(ISC_DATE date, ISC_TIME time);
void DateTimeToFirebird(double dt, ISC_DATE& date, ISC_TIME& time);

}  // namespace db::drivers
