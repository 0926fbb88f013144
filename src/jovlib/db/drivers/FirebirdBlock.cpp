/*
 * Turns a prepared statement into a part of an EXECUTE BLOCK and joins parts into one block text.
 * ForBlock pairs the text pieces between markers with a declared type for each described input
 * variable, built by BlockVariableType. FirebirdBlock::Add admits parts while the estimated text
 * and message sizes stay under the limits, and keeps only pointers, so each part must outlive the
 * block. Text numbers the variables P1, P2, … across all parts in the order they were added, which
 * is the order their values must be bound in.
 */
#include "jovlib/db/drivers/FirebirdBlock.h"

#include "jovlib/db/drivers/NamedParams.h"

namespace db::drivers {

namespace {

// The character sets an attachment describes text in, and their bytes per character.
struct Charset {
  int id;
  const char* name;
  int bytes;
};
constexpr Charset kCharsets[] = {
    {0, "NONE", 1}, {1, "OCTETS", 1}, {2, "ASCII", 1}, {3, "UNICODE_FSS", 3}, {4, "UTF8", 4}};

std::string Text(const XSQLVAR& var) {
  for (const Charset& c : kCharsets) {
    if (c.id != (var.sqlsubtype & 0xFF)) continue;
    // Characters are bytes divided by the charset's width, floored at one: a UTF8 variable with
    // sqllen 40 gives VARCHAR(10) CHARACTER SET UTF8. A charset id outside the table gives "", and
    // the statement is refused as a part.
    const int chars = var.sqllen / c.bytes;
    return "VARCHAR(" + std::to_string(chars > 0 ? chars : 1) + ") CHARACTER SET " + c.name;
  }
  return "";
}

std::string Integer(const XSQLVAR& var, const char* plain, int digits) {
  // A negative scale means a fixed-point value: SQL_LONG with scale -2 becomes NUMERIC(9,2).
  if (var.sqlscale == 0) return plain;
  return "NUMERIC(" + std::to_string(digits) + "," + std::to_string(-var.sqlscale) + ")";
}

}  // namespace

std::string BlockVariableType(const XSQLVAR& var) {
  // The low bit of sqltype only marks the variable nullable, so it is cleared before matching;
  // CHAR and VARCHAR both become VARCHAR variables.
  switch (var.sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT:
      return Text(var);
    case SQL_SHORT:
      return Integer(var, "SMALLINT", 4);
    case SQL_LONG:
      return Integer(var, "INTEGER", 9);
    case SQL_INT64:
      return Integer(var, "BIGINT", 18);
    case SQL_FLOAT:
      return "FLOAT";
    case SQL_DOUBLE:
      return "DOUBLE PRECISION";
    case SQL_TIMESTAMP:
      return "TIMESTAMP";
    case SQL_TYPE_DATE:
      return "DATE";
    case SQL_TYPE_TIME:
      return "TIME";
    case SQL_BOOLEAN:
      return "BOOLEAN";
    case SQL_BLOB:
      return "BLOB SUB_TYPE " + std::to_string(var.sqlsubtype);
    default:
      return "";
  }
}

std::optional<BlockStatement> ForBlock(const std::string& sql, const std::vector<XSQLVAR>& vars) {
  BlockStatement part;
  part.pieces = ParamPieces(sql);
  // There must be one more piece than variables: the markers ParamPieces finds must be exactly the
  // variables the server described, or values could not be matched to them.
  if (part.pieces.size() != vars.size() + 1) return std::nullopt;
  for (const XSQLVAR& var : vars) {
    std::string type = BlockVariableType(var);
    if (type.empty()) return std::nullopt;
    part.types.push_back(std::move(type));
    // The value, a varying text's length, its null flag and alignment.
    part.messageBytes += static_cast<size_t>(var.sqllen) + 2 + 2 + 8;
  }
  return part;
}

bool FirebirdBlock::Add(const BlockStatement& part) {
  size_t text = 0;
  for (const auto& piece : part.pieces) text += piece.size();
  // The 16 is an allowance per variable for the name, " = ?", the separator and the ":" marker
  // that Text adds around each type.
  for (const auto& type : part.types) text += type.size() + 16;
  // The first part is taken even over a limit, so a block never ends up empty; a refused part
  // leaves the totals unchanged.
  if (!parts_.empty() &&
      (text_ + text > kMaxBlockText || message_ + part.messageBytes > kMaxBlockMessage))
    return false;
  parts_.push_back(&part);
  text_ += text;
  message_ += part.messageBytes;
  return true;
}

std::string FirebirdBlock::Text() const {
  std::string declarations, body;
  size_t n = 0;
  for (const BlockStatement* part : parts_) {
    for (size_t i = 0; i < part->types.size(); ++i) {
      // Numbering continues across parts, so the third marker overall is :P3 whichever part it is
      // in.
      const std::string name = "P" + std::to_string(++n);
      declarations += (declarations.empty() ? "" : ", ") + name + " " + part->types[i] + " = ?";
      body += part->pieces[i] + ":" + name;
    }
    // The piece after a part's last marker closes its statement; for a part with no markers it is
    // the whole text.
    body += part->pieces.back() + ";\n";
  }
  std::string text = "EXECUTE BLOCK";
  if (!declarations.empty()) text += " (" + declarations + ")";
  return text + " AS BEGIN\n" + body + "END";
}

}  // namespace db::drivers
