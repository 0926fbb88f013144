/*
 * Compiles a filter text into a flat array of nodes that refer to each other by index, then
 * evaluates that tree against each row. Tokenize turns the text into keywords, names, literals and
 * symbols. The Parser descends with OR binding looser than AND and AND looser than NOT, appends
 * nodes to the owning FilterExpression, and converts literals to the type of the field they meet,
 * using the default regional settings at parse time. Test walks condition nodes, while Get, Eval
 * and Text produce operand values. LikeMatch is the pattern matcher behind LIKE.
 */
#include "jovlib/data/FilterExpression.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "jovlib/data/DataSetError.h"
#include "jovlib/data/FieldConvert.h"
#include "jovlib/data/ValueCompare.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace data {

namespace {

enum class Tok { Ident, Word, String, Number, Symbol, End };

struct Token {
  Tok type;
  std::string text;  // identifier, keyword (upper case), string contents or symbol
};

// Bytes of 0x80 and above count as word characters, so a UTF-8 accented name tokenizes as one
// identifier.
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

[[noreturn]] void Bad(const std::string& what) {
  throw DataSetError("Filter expression: " + what);
}

// Reads a quoted run whose opening character is at i and leaves i just past the closing one.
// Inside a string, two single quotes stand for one, so 'O''NEIL' yields O'NEIL. Names in [] or ""
// have no escape, so they cannot contain their closing character.
std::string Quoted(std::string_view text, size_t& i, char close) {
  std::string out;
  for (++i; i < text.size(); ++i) {
    if (text[i] != close) {
      out += text[i];
    } else if (close == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
      out += '\'';
      ++i;
    } else {
      ++i;
      return out;
    }
  }
  Bad("unterminated " + std::string(close == '\'' ? "string" : "name"));
}

// The whole text is tokenized before parsing starts, so an unknown character raises even when it
// comes after a syntax error. The End token at the close is what the parser checks to know the
// text is used up.
std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '\'') {
      out.push_back({Tok::String, Quoted(text, i, '\'')});
    } else if (c == '[' || c == '"') {
      out.push_back({Tok::Ident, Quoted(text, i, c == '[' ? ']' : '"')});
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < text.size() &&
                std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      // A number is any run of digits and dots, so 1.2.3 becomes one token that NumberLiteral then
      // rejects. A leading minus stays a separate symbol, which ParseOperand handles.
      size_t j = i;
      while (j < text.size() &&
             (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.'))
        ++j;
      out.push_back({Tok::Number, std::string(text.substr(i, j - i))});
      i = j;
    } else if (IsWordChar(c)) {
      size_t j = i;
      while (j < text.size() && IsWordChar(text[j])) ++j;
      std::string word(text.substr(i, j - i));
      // Keywords match in any case and are stored upper-cased; any other word is an identifier
      // with its case kept.
      static const char* kKeywords[] = {"AND",  "OR", "NOT",  "LIKE", "IS",
                                        "NULL", "IN", "TRUE", "FALSE"};
      std::string upper = rtl::UpperCase(word);
      bool keyword = false;
      for (const char* k : kKeywords) keyword = keyword || upper == k;
      out.push_back(keyword ? Token{Tok::Word, upper} : Token{Tok::Ident, word});
      i = j;
    } else {
      // Two-character symbols are tried first, so that <= is not read as < followed by =.
      static const char* kSymbols[] = {"<>", "<=", ">=", "!=", "=", "<", ">", "(", ")", ",", "-"};
      bool found = false;
      for (const char* s : kSymbols) {
        std::string_view sv(s);
        if (text.substr(i, sv.size()) == sv) {
          out.push_back({Tok::Symbol, std::string(sv)});
          i += sv.size();
          found = true;
          break;
        }
      }
      // Characters such as ; or + match no symbol and raise.
      if (!found) Bad("unexpected character '" + std::string(1, c) + "'");
    }
  }
  out.push_back({Tok::End, ""});
  return out;
}

// Text without a dot is tried as int64_t first. If it does not fit, or has a dot, it is read as a
// double, and text that parses only partly raises. The sign is applied after parsing, so the
// tokens - and 5 give int64_t -5.
Value NumberLiteral(const std::string& text, bool negative) {
  if (text.find('.') == std::string::npos) {
    int64_t v;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && p == text.data() + text.size()) return negative ? -v : v;
  }
  double d;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  if (ec != std::errc() || p != text.data() + text.size()) Bad("bad number " + text);
  return negative ? -d : d;
}

}  // namespace

class FilterExpression::Parser {
 public:
  // Tokenizing happens in the constructor; Parse then consumes toks_ starting from at_.
  Parser(FilterExpression& owner, std::string_view text) : e_(owner), toks_(Tokenize(text)) {}

  // The whole text must be consumed and must form a condition: CODIGO alone, a String field, is
  // refused, while a Boolean field such as ATIVO is accepted.
  int Parse() {
    int root = ParseOr();
    if (Peek().type != Tok::End) Bad("unexpected '" + Peek().text + "'");
    return AsPredicate(root);
  }

 private:
  const Token& Peek() const { return toks_[at_]; }
  bool IsWord(const char* w) const { return Peek().type == Tok::Word && Peek().text == w; }
  bool IsSymbol(const char* s) const { return Peek().type == Tok::Symbol && Peek().text == s; }
  bool Take(const char* word) {
    if (!IsWord(word)) return false;
    ++at_;
    return true;
  }
  void Expect(const char* symbol) {
    if (!IsSymbol(symbol)) Bad(std::string("'") + symbol + "' expected");
    ++at_;
  }

  // Nodes refer to each other by index, so a push_back that reallocates nodes_ leaves the links
  // between them intact.
  int Add(Node n) {
    e_.nodes_.push_back(std::move(n));
    return static_cast<int>(e_.nodes_.size()) - 1;
  }
  int Add(Kind k, std::vector<int> args, bool negate = false) {
    Node n{k};
    n.args = std::move(args);
    n.negate = negate;
    return Add(std::move(n));
  }

  bool IsPredicate(int n) const {
    Kind k = e_.nodes_[n].kind;
    return k == Kind::Or || k == Kind::And || k == Kind::Not || k == Kind::Compare ||
           k == Kind::Like || k == Kind::In || k == Kind::IsNull;
  }
  // A bare Boolean field stands for "field is true".
  int AsPredicate(int n) {
    if (IsPredicate(n)) return n;
    const Node& node = e_.nodes_[n];
    if (node.kind == Kind::Field && e_.defs_[node.column].DataType == FieldType::Boolean) return n;
    Bad("condition expected");
  }
  // Refuses a condition where a value is needed, as in (A = 1) = 2.
  int AsValue(int n) {
    if (IsPredicate(n)) Bad("value expected");
    return n;
  }

  // A chain of OR (AND) is one node with every operand, so that testing a long chain
  // does not recurse once per operand.
  int ParseOr() {
    int l = ParseAnd();
    if (!IsWord("OR")) return l;
    // Every operand of an OR, including the first, must itself be a condition.
    std::vector<int> args{AsPredicate(l)};
    while (Take("OR")) args.push_back(AsPredicate(ParseAnd()));
    return Add(Kind::Or, std::move(args));
  }
  int ParseAnd() {
    int l = ParseNot();
    if (!IsWord("AND")) return l;
    std::vector<int> args{AsPredicate(l)};
    while (Take("AND")) args.push_back(AsPredicate(ParseNot()));
    return Add(Kind::And, std::move(args));
  }
  int ParseNot() {
    // NOT applies only to the next NOT or predicate, so NOT A = 1 AND B > 0 means (NOT A = 1) AND
    // B > 0. Each nested NOT counts one nesting level.
    if (!Take("NOT")) return ParsePredicate();
    Nesting nesting(*this);
    return Add(Kind::Not, {AsPredicate(ParseNot())});
  }

  int ParsePredicate() {
    // The first operand may already be a parenthesised condition; when no operator follows it,
    // that operand is returned as it is.
    int l = ParseOperand();
    static const std::pair<const char*, Cmp> kCmps[] = {
        {"=", Cmp::Eq}, {"<>", Cmp::Ne}, {"!=", Cmp::Ne}, {"<", Cmp::Lt},
        {">", Cmp::Gt}, {"<=", Cmp::Le}, {">=", Cmp::Ge}};
    // At most one comparison is taken, so in A = 1 = 2 the second = is left over and Parse reports
    // it as unexpected.
    for (const auto& [sym, cmp] : kCmps) {
      if (IsSymbol(sym)) {
        ++at_;
        int r = AsValue(ParseOperand());
        Node n{Kind::Compare};
        n.cmp = cmp;
        n.args = {AsValue(l), r};
        // Conversion happens once here, so the comparisons made for each row already see the
        // literal in the field's type.
        Coerce(n.args[0], n.args[1]);
        return Add(std::move(n));
      }
    }
    if (Take("IS")) {
      // IS accepts only NULL or NOT NULL, so NUMERO IS '1' raises.
      bool negate = Take("NOT");
      if (!Take("NULL")) Bad("NULL expected");
      return Add(Kind::IsNull, {AsValue(l)}, negate);
    }
    // A NOT at this point belongs to LIKE or IN; a NOT before anything else, as in CODIGO NOT =
    // 'x', raises.
    bool negate = Take("NOT");
    if (Take("LIKE")) return Add(Kind::Like, {AsValue(l), AsValue(ParseOperand())}, negate);
    if (Take("IN")) return ParseIn(AsValue(l), negate);
    if (negate) Bad("LIKE or IN expected");
    return l;
  }

  // args[0] is the subject and the rest are the list items. Each item is converted to the
  // subject's field type, just as in a comparison.
  int ParseIn(int subject, bool negate) {
    Expect("(");
    std::vector<int> args{subject};
    for (;;) {
      args.push_back(AsValue(ParseOperand()));
      Coerce(subject, args.back());
      if (!IsSymbol(",")) break;
      ++at_;
    }
    Expect(")");
    return Add(Kind::In, std::move(args), negate);
  }

  int ParseOperand() {
    Token t = Peek();
    ++at_;
    switch (t.type) {
      case Tok::String:
        return Literal(t.text);
      case Tok::Number:
        return Literal(NumberLiteral(t.text, false));
      case Tok::Symbol:
        // A minus is accepted only directly before a number, where it folds into a negative
        // literal; -ORDEM raises.
        if (t.text == "-" && Peek().type == Tok::Number)
          return Literal(NumberLiteral(toks_[at_++].text, true));
        // A parenthesised group restarts at ParseOr, so it may hold a whole condition or a plain
        // value.
        if (t.text == "(") {
          Nesting nesting(*this);
          int inner = ParseOr();
          Expect(")");
          return inner;
        }
        break;
      case Tok::Word:
        if (t.text == "NULL") return Literal(Value{});
        if (t.text == "TRUE" || t.text == "FALSE") return Literal(t.text == "TRUE");
        break;
      case Tok::Ident:
        // An identifier followed by ( is a function call; otherwise it is a field name.
        return IsSymbol("(") ? Function(t.text) : FieldRef(t.text);
      case Tok::End:
        Bad("unexpected end");
    }
    Bad("unexpected '" + t.text + "'");
  }

  int Literal(Value v) {
    Node n{Kind::Literal};
    n.literal = std::move(v);
    return Add(std::move(n));
  }

  int Function(const std::string& name) {
    std::string upper = rtl::UpperCase(name);
    // Only UPPER, LOWER and TRIM exist, matched in any case; any other name raises before its
    // argument is read.
    Kind k = upper == "UPPER"   ? Kind::Upper
             : upper == "LOWER" ? Kind::Lower
             : upper == "TRIM"  ? Kind::Trim
                                : throw DataSetError("Filter expression: unknown function " + name);
    Expect("(");
    Nesting nesting(*this);
    // The argument may be any value expression, including another function call, but not a
    // condition.
    int arg = AsValue(ParseOr());
    Expect(")");
    return Add(k, {arg});
  }

  // Names match case-insensitively, and the first matching definition wins. Unlike Bad, the
  // message carries no filter-expression prefix.
  int FieldRef(const std::string& name) {
    for (size_t i = 0; i < e_.defs_.size(); ++i) {
      if (rtl::SameText(e_.defs_[i].Name, name)) {
        Node n{Kind::Field};
        n.column = static_cast<int>(i);
        return Add(std::move(n));
      }
    }
    throw DataSetError("Field '" + name + "' not found");
  }

  // A literal compared with a field takes the field's type, read with the regional
  // settings; texts compared with a text field stay as written.
  void Coerce(int a, int b) {
    // The field and the literal may be on either side, and the pointers are swapped so that field
    // points at the field. Nothing changes unless one side is a field and the other a non-null
    // literal, so UPPER(CODIGO) = 'x' and NULL keep their values.
    Node* field = &e_.nodes_[a];
    Node* lit = &e_.nodes_[b];
    if (field->kind != Kind::Field) std::swap(field, lit);
    if (field->kind != Kind::Field || lit->kind != Kind::Literal || IsNull(lit->literal)) return;
    const FieldDef& def = e_.defs_[field->column];
    const rtl::FormatSettings& fs = rtl::DefaultFormatSettings();
    // A number compared with a text field becomes text, formatted with the Float rules of the
    // current settings: 1.5 becomes 1,5 under the Brazilian settings.
    if (IsTextType(def.DataType)) {
      lit->literal = ValueToString(lit->literal, FieldType::Float, fs);
      return;
    }
    // For any other field, ToFieldValue converts the literal at parse time: '3' becomes int64_t 3
    // for ORDEM, and '06/03/2024' becomes a TDateTime for a Date field. A literal that does not
    // convert is reported as a type mismatch.
    try {
      lit->literal = ToFieldValue(lit->literal, def, fs);
    } catch (const rtl::EConvertError&) {
      Bad("type mismatch for field '" + def.Name + "'");
    }
  }

  // Parentheses, functions and NOT nest the parser (and the test) one level deeper; a
  // bound keeps a hostile text from exhausting the stack.
  static constexpr int kMaxNesting = 200;
  // Holds one nesting level for its scope. The constructor raises once depth_ passes kMaxNesting,
  // and the destructor gives the level back, also when a deeper Bad unwinds the stack.
  class Nesting {
   public:
    explicit Nesting(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxNesting) Bad("nested too deeply");
    }
    ~Nesting() { --p_.depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& p_;
  };

  FilterExpression& e_;
  std::vector<Token> toks_;
  // Index of the next unread token in toks_.
  size_t at_ = 0;
  // Current nesting level, maintained only by Nesting.
  int depth_ = 0;
};

// defs_ is copied in the member initializers before the parse, because the parser resolves field
// names against it. root_ is set only when Parse returns, so a bad text leaves no constructed
// object.
FilterExpression::FilterExpression(std::string_view text, const FieldDefs& defs,
                                   bool caseInsensitive)
    : defs_(defs), caseInsensitive_(caseInsensitive) {
  root_ = Parser(*this, text).Parse();
}

// Evaluates node n as a condition. OR and AND loop over their flat argument lists and stop at the
// first decisive result, so a long chain costs one stack level. Parentheses and NOT recurse,
// within the nesting limit applied at parse time.
bool FilterExpression::Test(int n, const Row& row) const {
  const Node& node = nodes_[n];
  switch (node.kind) {
    case Kind::Or:
      return std::any_of(node.args.begin(), node.args.end(),
                         [&](int arg) { return Test(arg, row); });
    case Kind::And:
      return std::all_of(node.args.begin(), node.args.end(),
                         [&](int arg) { return Test(arg, row); });
    case Kind::Not:
      return !Test(node.args[0], row);
    case Kind::Compare:
      return TestCompare(node, row);
    case Kind::Like:
      // A null left side never matches, with or without NOT, so LIKE and NOT LIKE are both false
      // for it. Both sides go through Text, so a number is matched in its printed form.
      if (IsNull(Eval(node.args[0], row))) return false;
      return LikeMatch(Text(node.args[0], row), Text(node.args[1], row), caseInsensitive_) !=
             node.negate;
    case Kind::In:
      return TestIn(node, row);
    case Kind::IsNull:
      // Get lets the null test read the field without copying it; negate turns IS NULL into IS NOT
      // NULL.
      return IsNull(Get(node.args[0], row).Ref()) != node.negate;
    default:
      // From the parser, only a bare Boolean field reaches this branch; it is read through
      // ValueToBoolean, so a null counts as false.
      return ValueToBoolean(Eval(n, row));
  }
}

// Any null operand makes every comparison false, including <>, so MD5 <> 'abc' excludes rows whose
// MD5 is null. The second option is set when either side is a FixedChar field, under which the
// tests show '01' equal to '01  '.
bool FilterExpression::TestCompare(const Node& node, const Row& row) const {
  Operand oa = Get(node.args[0], row), ob = Get(node.args[1], row);
  const Value& a = oa.Ref();
  const Value& b = ob.Ref();
  if (IsNull(a) || IsNull(b)) return false;
  CompareOptions opt{caseInsensitive_, FixedChar(node.args[0]) || FixedChar(node.args[1])};
  // c is negative, zero or positive as in a three-way comparison, and the switch maps it onto the
  // operator.
  int c = CompareValues(a, b, opt);
  switch (node.cmp) {
    case Cmp::Eq:
      return c == 0;
    case Cmp::Ne:
      return c != 0;
    case Cmp::Lt:
      return c < 0;
    case Cmp::Gt:
      return c > 0;
    case Cmp::Le:
      return c <= 0;
    default:
      return c >= 0;
  }
}

// A null subject is false for both IN and NOT IN. Null items are skipped, so 2 NOT IN (1, NULL) is
// true.
bool FilterExpression::TestIn(const Node& node, const Row& row) const {
  Operand oa = Get(node.args[0], row);
  const Value& a = oa.Ref();
  if (IsNull(a)) return false;
  CompareOptions opt{caseInsensitive_, FixedChar(node.args[0])};
  for (size_t i = 1; i < node.args.size(); ++i) {
    Operand ob = Get(node.args[i], row);
    const Value& b = ob.Ref();
    if (!IsNull(b) && CompareValues(a, b, opt) == 0) return !node.negate;
  }
  return node.negate;
}

// Fields and literals come back as pointers into the row or the node, so testing a row copies no
// text; only computed values are held in owned.
FilterExpression::Operand FilterExpression::Get(int n, const Row& row) const {
  const Node& node = nodes_[n];
  if (node.kind == Kind::Field) return {{}, &row[node.column]};
  if (node.kind == Kind::Literal) return {{}, &node.literal};
  return {Eval(n, row), nullptr};
}

// Produces a node's value; for a condition node it falls back to Test and yields a bool.
Value FilterExpression::Eval(int n, const Row& row) const {
  const Node& node = nodes_[n];
  switch (node.kind) {
    case Kind::Field:
      return row[node.column];
    case Kind::Literal:
      return node.literal;
    case Kind::Upper:
    case Kind::Lower:
    case Kind::Trim: {
      // Functions pass a null through unchanged instead of turning it into empty text.
      if (IsNull(Eval(node.args[0], row))) return {};
      std::string t = Text(node.args[0], row);
      if (node.kind == Kind::Upper) return rtl::AnsiUpperCase(t);
      if (node.kind == Kind::Lower) return rtl::AnsiLowerCase(t);
      return rtl::Trim(t);
    }
    default:
      return Test(n, row);
  }
}

// A field's value is formatted by its own type; literals and function results use the Float rules,
// which only matter for numbers.
std::string FilterExpression::Text(int n, const Row& row) const {
  const Node& node = nodes_[n];
  FieldType type = node.kind == Kind::Field ? defs_[node.column].DataType : FieldType::Float;
  return ValueToString(Eval(n, row), type, rtl::DefaultFormatSettings());
}

// Only a direct field reference counts, so UPPER(COR) is compared without the FixedChar option.
bool FilterExpression::FixedChar(int n) const {
  const Node& node = nodes_[n];
  return node.kind == Kind::Field && defs_[node.column].DataType == FieldType::FixedChar;
}

// When caseInsensitive is set, both texts are upper-cased first; both are then widened to UTF-32,
// so _ consumes one character even where UTF-8 uses several bytes. There is no escape character,
// so every % and _ in the pattern is a wildcard.
bool LikeMatch(std::string_view text, std::string_view pattern, bool caseInsensitive) {
  std::u32string t = rtl::ToU32(caseInsensitive ? rtl::AnsiUpperCase(text) : std::string(text));
  std::u32string p =
      rtl::ToU32(caseInsensitive ? rtl::AnsiUpperCase(pattern) : std::string(pattern));
  // Greedy matching with one backtrack point per '%'.
  size_t ti = 0, pi = 0, starP = std::u32string::npos, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && (p[pi] == U'_' || p[pi] == t[ti])) {
      ++ti;
      ++pi;
    } else if (pi < p.size() && p[pi] == U'%') {
      starP = pi++;
      starT = ti;
    } else if (starP != std::u32string::npos) {
      // On a mismatch after a %, that % absorbs one more character and matching resumes just after
      // it. Example: for abcbc against %bc, bc first matches at positions 1 to 2 but leaves text
      // over, and the retries reach position 3, where bc matches to the end.
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'%') ++pi;
  // The text is used up, so only trailing %s, which match nothing, may remain in the pattern.
  return pi == p.size();
}

}  // namespace data
