#pragma once
// Statements of a batch sent to Firebird as one EXECUTE BLOCK: one round trip for all of
// them. Each statement's markers become variables of the block, declared with the types
// the server described for them, so every value is converted as it would be alone.
#include <ibase.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace db::drivers {

// One statement as a part of a block: its text cut at its markers and the declared type
// of each marker.
struct BlockStatement {
  std::vector<std::string> pieces;
  std::vector<std::string> types;
  size_t messageBytes = 0;  // what its values add to the block's input message
};

// The declaration of a variable of the described type ("" for a type a block cannot
// declare).
std::string BlockVariableType(const XSQLVAR& var);

// `sql` (with :NAME markers) and its described input variables as a block part; nothing
// when a variable's type cannot be declared.
std::optional<BlockStatement> ForBlock(const std::string& sql, const std::vector<XSQLVAR>& vars);

// Limits of one block, under the server's limits on a statement's text and on its
// message.
inline constexpr size_t kMaxBlockText = 30000;
inline constexpr size_t kMaxBlockMessage = 30000;

// Collects parts while they fit a block's limits.
class FirebirdBlock {
 public:
  // False (and nothing added) when the part would pass a limit.
  bool Add(const BlockStatement& part);
  size_t Count() const { return parts_.size(); }
  // "EXECUTE BLOCK (P1 type = ?, …) AS BEGIN part; part; END".
  std::string Text() const;

 private:
  std::vector<const BlockStatement*> parts_;
  size_t text_ = 0;
  size_t message_ = 0;
};

}  // namespace db::drivers
