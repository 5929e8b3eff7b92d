/*
 * Builds row filters as immutable trees of shared nodes that name their columns. Bind turns one
 * into a BoundFilter by resolving each name, ignoring case, to an index in a row layout.
 * BoundFilter::Evaluate then runs on each row with three-valued logic, where a null makes a
 * comparison Unknown. CompareValues decides how mixed types are ordered and throws BadValue on
 * pairs it cannot compare. A filter with no node matches every row.
 */
#include "store/Filter.h"

#include <charconv>
#include <cmath>

#include "store/NameMatch.h"
#include "store/OleDate.h"
#include "store/StoreError.h"

namespace platform::store {

enum class NodeKind { Compare, In, IsNull, And, Or, Not };

// Leaves use left, op and values. And and Or use a and b, and Not uses a alone. Nodes are shared
// const, so combined filters reuse their subtrees.
struct Filter::Node {
  NodeKind kind;
  Operand left = Operand::Column({});
  CompareOp op = CompareOp::Equal;
  std::vector<Value> values;
  std::shared_ptr<const Node> a, b;
};

// columns holds one row index per name of the operand, in the operand's order.
struct BoundFilter::Node {
  NodeKind kind;
  Operand::Kind operand = Operand::Kind::Column;
  std::vector<int> columns;
  CompareOp op = CompareOp::Equal;
  std::vector<Value> values;
  std::shared_ptr<const Node> a, b;
};

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void Mismatch(const Value& left, const Value& right) {
  throw StoreError(StoreErrorKind::BadValue,
                   "cannot compare '" + left.ToText() + "' with '" + right.ToText() + "'");
}

// Boolean counts as numeric when compared with numbers, but a text is never converted to be
// compared with a Boolean.
bool IsNumeric(ValueType t) {
  return t == ValueType::Long || t == ValueType::Double || t == ValueType::Money ||
         t == ValueType::Boolean;
}

// A text read as a number: exact when it has at most four decimals, otherwise a double.
std::optional<Value> TextAsNumber(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  if (auto money = Money::Parse(text)) return Value::Currency(*money);
  double d = 0;
  const char* begin = text.data();
  // from_chars does not accept a leading '+', so it is skipped by hand.
  if (*begin == '+') ++begin;
  auto result = std::from_chars(begin, text.data() + text.size(), d);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return Value::Double(d);
}

Value NumericForm(const Value& v) {
  // True becomes -1 and false 0, so a Boolean true equals a Long -1 and orders before false.
  if (v.Type() == ValueType::Boolean) return Value::Long(v.AsBoolean() ? -1 : 0);
  return v;
}

template <typename T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareNumbers(const Value& l, const Value& r) {
  const Value a = NumericForm(l);
  const Value b = NumericForm(r);
  // Without a Double on either side, both are compared exactly as Money: Long 3 against Money 2.5
  // gives 1. One Double puts both in double.
  const bool exact = a.Type() != ValueType::Double && b.Type() != ValueType::Double;
  if (exact) return Order(a.AsMoney(), b.AsMoney());
  return Order(a.AsDouble(), b.AsDouble());
}

// Returns the order of other relative to date. Numbers are taken as OLE day counts, and Booleans
// are refused. l and r are the original operands, used only for the error message.
int CompareWithDate(const Value& other, const DateTime& date, const Value& l, const Value& r) {
  if (other.Type() == ValueType::DateTime) return Order(other.AsDateTime(), date);
  if (other.Type() == ValueType::Text) {
    auto parsed = DateTime::Parse(Trim(other.AsText()));
    if (!parsed) Mismatch(l, r);
    return Order(*parsed, date);
  }
  if (IsNumeric(other.Type()) && other.Type() != ValueType::Boolean)
    return Order(other.AsDouble(), OleDaysFromDateTime(date));
  Mismatch(l, r);
}

Truth FromBool(bool b) {
  return b ? Truth::True : Truth::False;
}

Truth Apply(CompareOp op, const Value& left, const Value& right) {
  // A null on either side gives Unknown for every operator, StartsWith included.
  if (left.IsNull() || right.IsNull()) return Truth::Unknown;
  // Compares text forms as a prefix, ignoring case, so "ABC123" starts with "abc".
  if (op == CompareOp::StartsWith) {
    const std::string l = left.ToText();
    const std::string r = right.ToText();
    return FromBool(l.size() >= r.size() &&
                    SameNameIgnoringCase(std::string_view(l).substr(0, r.size()), r));
  }
  const int c = CompareValues(left, right);
  switch (op) {
    case CompareOp::Equal:
      return FromBool(c == 0);
    case CompareOp::NotEqual:
      return FromBool(c != 0);
    case CompareOp::Less:
      return FromBool(c < 0);
    case CompareOp::LessOrEqual:
      return FromBool(c <= 0);
    case CompareOp::Greater:
      return FromBool(c > 0);
    case CompareOp::GreaterOrEqual:
      return FromBool(c >= 0);
    case CompareOp::StartsWith:
      break;
  }
  return Truth::Unknown;
}

// For Concat, one null part makes the whole value null. For Number, a text is parsed and throws
// when it is not a number, while other types pass unchanged.
Value LeftValue(const BoundFilter::Node& n, const std::vector<Value>& row) {
  switch (n.operand) {
    case Operand::Kind::Column:
      return row[static_cast<std::size_t>(n.columns[0])];
    case Operand::Kind::Concat: {
      std::string joined;
      for (int c : n.columns) {
        const Value& part = row[static_cast<std::size_t>(c)];
        if (part.IsNull()) return Value();
        joined += part.ToText();
      }
      return Value::Text(std::move(joined));
    }
    case Operand::Kind::Number: {
      const Value& v = row[static_cast<std::size_t>(n.columns[0])];
      if (v.Type() != ValueType::Text) return v;
      auto number = TextAsNumber(v.AsText());
      if (!number)
        throw StoreError(StoreErrorKind::BadValue, "'" + v.AsText() + "' is not a number");
      return *number;
    }
  }
  return Value();
}

Truth Evaluate(const BoundFilter::Node& n, const std::vector<Value>& row) {
  switch (n.kind) {
    case NodeKind::Compare:
      return Apply(n.op, LeftValue(n, row), n.values[0]);
    // A null left side, or a list value that compares Unknown (a null), with no match gives
    // Unknown. With x = 2, x IN (1, null) is Unknown, and so is its NOT IN.
    case NodeKind::In: {
      const Value left = LeftValue(n, row);
      bool unknown = left.IsNull();
      if (!unknown) {
        for (const Value& v : n.values) {
          const Truth t = Apply(CompareOp::Equal, left, v);
          if (t == Truth::True) return Truth::True;
          if (t == Truth::Unknown) unknown = true;
        }
      }
      return unknown ? Truth::Unknown : Truth::False;
    }
    // This test is never Unknown.
    case NodeKind::IsNull:
      return FromBool(LeftValue(n, row).IsNull());
    // When a is False, b is not evaluated, so a comparison error that b would throw does not
    // happen for that row.
    case NodeKind::And: {
      const Truth a = Evaluate(*n.a, row);
      if (a == Truth::False) return Truth::False;
      const Truth b = Evaluate(*n.b, row);
      if (b == Truth::False) return Truth::False;
      return (a == Truth::True && b == Truth::True) ? Truth::True : Truth::Unknown;
    }
    case NodeKind::Or: {
      const Truth a = Evaluate(*n.a, row);
      if (a == Truth::True) return Truth::True;
      const Truth b = Evaluate(*n.b, row);
      if (b == Truth::True) return Truth::True;
      return (a == Truth::False && b == Truth::False) ? Truth::False : Truth::Unknown;
    }
    // Unknown stays Unknown, so NotIn and IsNotNull, built by negation, keep the null behaviour.
    case NodeKind::Not: {
      const Truth a = Evaluate(*n.a, row);
      if (a == Truth::Unknown) return Truth::Unknown;
      return a == Truth::True ? Truth::False : Truth::True;
    }
  }
  return Truth::Unknown;
}

bool IsLeaf(NodeKind k) {
  return k == NodeKind::Compare || k == NodeKind::In || k == NodeKind::IsNull;
}

// Collects the names depth-first without duplicates, ignoring case; the first spelling met is
// kept.
void CollectColumns(const Filter::Node* n, std::vector<std::string>& out) {
  if (!n) return;
  if (IsLeaf(n->kind))
    for (const std::string& name : n->left.names()) {
      bool seen = false;
      for (const std::string& have : out) seen = seen || SameNameIgnoringCase(have, name);
      if (!seen) out.push_back(name);
    }
  CollectColumns(n->a.get(), out);
  CollectColumns(n->b.get(), out);
}

// Each name takes the first column that matches it ignoring case. An unknown name throws
// MissingColumn here, at bind time, rather than for each row.
std::shared_ptr<const BoundFilter::Node> BindNode(const Filter::Node& n,
                                                  const std::vector<std::string>& columns) {
  auto bound = std::make_shared<BoundFilter::Node>();
  bound->kind = n.kind;
  bound->operand = n.left.kind();
  bound->op = n.op;
  bound->values = n.values;
  if (IsLeaf(n.kind))
    for (const std::string& name : n.left.names()) {
      int index = -1;
      for (std::size_t i = 0; i < columns.size() && index < 0; ++i)
        if (SameNameIgnoringCase(columns[i], name)) index = static_cast<int>(i);
      if (index < 0)
        throw StoreError(StoreErrorKind::MissingColumn, "no column " + name + " for the filter");
      bound->columns.push_back(index);
    }
  if (n.a) bound->a = BindNode(*n.a, columns);
  if (n.b) bound->b = BindNode(*n.b, columns);
  return bound;
}

}  // namespace

Operand Operand::Column(std::string name) {
  return Operand(Kind::Column, {std::move(name)});
}
Operand Operand::Concat(std::vector<std::string> names) {
  return Operand(Kind::Concat, std::move(names));
}
Operand Operand::Number(std::string name) {
  return Operand(Kind::Number, {std::move(name)});
}

// Dates are checked first on either side; two texts compare ignoring case, and a text against a
// non-Boolean number is parsed. Any other pairing throws BadValue through Mismatch.
int CompareValues(const Value& left, const Value& right) {
  const ValueType l = left.Type();
  const ValueType r = right.Type();
  if (r == ValueType::DateTime) return CompareWithDate(left, right.AsDateTime(), left, right);
  // CompareWithDate gives the right operand's order against the left date; negating it gives left
  // against right.
  if (l == ValueType::DateTime) return -CompareWithDate(right, left.AsDateTime(), left, right);
  if (l == ValueType::Text && r == ValueType::Text)
    return CompareIgnoringCase(left.AsText(), right.AsText());
  if (IsNumeric(l) && IsNumeric(r)) return CompareNumbers(left, right);
  if (l == ValueType::Text && IsNumeric(r) && r != ValueType::Boolean) {
    auto number = TextAsNumber(left.AsText());
    if (!number) Mismatch(left, right);
    return CompareNumbers(*number, right);
  }
  if (r == ValueType::Text && IsNumeric(l) && l != ValueType::Boolean) {
    auto number = TextAsNumber(right.AsText());
    if (!number) Mismatch(left, right);
    return CompareNumbers(left, *number);
  }
  Mismatch(left, right);
}

Filter Filter::Compare(Operand left, CompareOp op, Value right) {
  auto n = std::make_shared<Node>();
  n->kind = NodeKind::Compare;
  n->left = std::move(left);
  n->op = op;
  n->values.push_back(std::move(right));
  return Filter(std::move(n));
}

Filter Filter::In(std::string column, std::vector<Value> values) {
  auto n = std::make_shared<Node>();
  n->kind = NodeKind::In;
  n->left = Operand::Column(std::move(column));
  n->values = std::move(values);
  return Filter(std::move(n));
}

Filter Filter::NotIn(std::string column, std::vector<Value> values) {
  return !In(std::move(column), std::move(values));
}

Filter Filter::IsNull(std::string column) {
  auto n = std::make_shared<Node>();
  n->kind = NodeKind::IsNull;
  n->left = Operand::Column(std::move(column));
  return Filter(std::move(n));
}

Filter Filter::IsNotNull(std::string column) {
  return !IsNull(std::move(column));
}

// An all-matching filter (no node) is the identity for &&.
Filter operator&&(const Filter& a, const Filter& b) {
  if (a.MatchesAll()) return b;
  if (b.MatchesAll()) return a;
  auto n = std::make_shared<Filter::Node>();
  n->kind = NodeKind::And;
  n->a = a.node_;
  n->b = b.node_;
  return Filter(std::move(n));
}

Filter operator||(const Filter& a, const Filter& b) {
  // An all-matching filter absorbs ||: anything or every row is every row.
  if (a.MatchesAll()) return a;
  if (b.MatchesAll()) return b;
  auto n = std::make_shared<Filter::Node>();
  n->kind = NodeKind::Or;
  n->a = a.node_;
  n->b = b.node_;
  return Filter(std::move(n));
}

Filter operator!(const Filter& a) {
  if (a.MatchesAll()) return a;  // nothing to negate: an empty filter stays "every row"
  auto n = std::make_shared<Filter::Node>();
  n->kind = NodeKind::Not;
  n->a = a.node_;
  return Filter(std::move(n));
}

std::vector<std::string> Filter::Columns() const {
  std::vector<std::string> out;
  CollectColumns(node_.get(), out);
  return out;
}

BoundFilter Filter::Bind(const std::vector<std::string>& rowColumns) const {
  // With no node, the BoundFilter also has none, and its Evaluate gives True for every row.
  if (!node_) return BoundFilter();
  return BoundFilter(BindNode(*node_, rowColumns));
}

Truth BoundFilter::Evaluate(const std::vector<Value>& row) const {
  if (!node_) return Truth::True;
  return platform::store::Evaluate(*node_, row);
}

}  // namespace platform::store
