#pragma once
// A dataset filter text, parsed once against the field definitions and then tested
// against rows. Raises DataSetError for a bad text, an unknown field or a literal that
// does not fit its field's type.
#include <string>
#include <string_view>
#include <vector>

#include "jovlib/data/FieldDef.h"

namespace data {

class FilterExpression {
 public:
  FilterExpression(std::string_view text, const FieldDefs& defs, bool caseInsensitive);
  bool Matches(const Row& row) const { return Test(root_, row); }

 private:
  enum class Kind { Or, And, Not, Compare, Like, In, IsNull, Field, Literal, Upper, Lower, Trim };
  enum class Cmp { Eq, Ne, Lt, Gt, Le, Ge };
  struct Node {
    explicit Node(Kind k) : kind(k) {}
    Kind kind;
    Cmp cmp = Cmp::Eq;
    bool negate = false;
    std::vector<int> args;
    int column = -1;
    Value literal;
  };
  class Parser;
  // A field's or literal's value by reference, anything else computed.
  struct Operand {
    Value owned;
    const Value* ref;
    const Value& Ref() const { return ref ? *ref : owned; }
  };

  bool Test(int n, const Row& row) const;
  bool TestCompare(const Node& node, const Row& row) const;
  bool TestIn(const Node& node, const Row& row) const;
  Operand Get(int n, const Row& row) const;
  Value Eval(int n, const Row& row) const;
  std::string Text(int n, const Row& row) const;
  bool FixedChar(int n) const;

  FieldDefs defs_;
  bool caseInsensitive_;
  std::vector<Node> nodes_;
  int root_ = -1;
};

// SQL LIKE on characters: % any run, _ one character.
bool LikeMatch(std::string_view text, std::string_view pattern, bool caseInsensitive);

}  // namespace data
