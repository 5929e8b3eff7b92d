#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/Value.h"

namespace platform::store {

enum class CompareOp { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, StartsWith };

// Jet SQL's three-valued logic: a comparison that involves null is Unknown, not false, so that
// "col <> x" and "col NOT IN (...)" do not return the rows where col is null.
enum class Truth { False, True, Unknown };

// The left side of a condition.
class Operand {
 public:
  // The column's value.
  static Operand Column(std::string name);
  // The columns' texts joined, as Jet's "a + b" on texts: null when any part is null.
  static Operand Concat(std::vector<std::string> names);
  // The column's text taken as a number (blanks around it allowed); a text that is not a
  // number makes the scan fail with StoreError (BadValue), as Jet refuses such a query.
  static Operand Number(std::string name);

  enum class Kind { Column, Concat, Number };
  Kind kind() const { return kind_; }
  const std::vector<std::string>& names() const { return names_; }

 private:
  Operand(Kind kind, std::vector<std::string> names) : kind_(kind), names_(std::move(names)) {}
  Kind kind_;
  std::vector<std::string> names_;
};

class BoundFilter;

// A row filter with the semantics of Jet SQL that the bridges' queries need:
// - any comparison with null is Unknown, and a row is kept only when the filter is True;
// - texts compare ignoring the case of Latin letters;
// - a date-time compares with a date-time bound as a date-time, with a number as days since
//   1899-12-30; a text compares with a date-time bound by reading the text as a date-time;
// - money and whole numbers compare exactly.
// The default filter keeps every row.
class Filter {
 public:
  Filter() = default;

  static Filter Compare(Operand left, CompareOp op, Value right);
  static Filter Compare(std::string column, CompareOp op, Value right) {
    return Compare(Operand::Column(std::move(column)), op, std::move(right));
  }
  static Filter In(std::string column, std::vector<Value> values);
  static Filter NotIn(std::string column, std::vector<Value> values);
  static Filter IsNull(std::string column);
  static Filter IsNotNull(std::string column);

  friend Filter operator&&(const Filter& a, const Filter& b);
  friend Filter operator||(const Filter& a, const Filter& b);
  friend Filter operator!(const Filter& a);

  bool MatchesAll() const { return !node_; }
  // Every column the filter reads, in first-use order, without repeats (ignoring case).
  std::vector<std::string> Columns() const;
  // Resolves column names to positions in the rows that a scan builds.
  BoundFilter Bind(const std::vector<std::string>& rowColumns) const;

  struct Node;

 private:
  explicit Filter(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

class BoundFilter {
 public:
  BoundFilter() = default;
  Truth Evaluate(const std::vector<Value>& row) const;
  bool Keeps(const std::vector<Value>& row) const { return Evaluate(row) == Truth::True; }

  struct Node;

 private:
  friend class Filter;
  explicit BoundFilter(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// Compares two non-null values as the filters do; throws StoreError (BadValue) when they cannot
// be compared (a text that is not a date against a date, a boolean against a text).
int CompareValues(const Value& left, const Value& right);

}  // namespace platform::store
