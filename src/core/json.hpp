// JSON reading and writing with the launcher's rules.
//
// Reading: member names match record keys exactly first, otherwise without regard to ASCII
// letter case; unknown members are ignored; an absent member leaves the record's value as it
// is; null leaves a text, number, boolean or record as it is and empties a list or map; a
// value of the wrong type fails the whole read.
// Writing: records in declaration order, maps in ascending byte order of their keys, an
// absent (std::nullopt) list as null; invalid UTF-8 is replaced, never rejected.
//
// A record opts in by declaring its members once:
//   static constexpr auto jsonFields() {
//     return std::tuple{json::field("path", &FileEntry::Path), ...};
//   }
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.hpp"

namespace ql::json {

using Value = nlohmann::json;          // parsed input
using OutValue = nlohmann::ordered_json;  // output in record order

template <class T, class M>
struct Field {
  const char* key;
  M T::*member;
};
template <class T, class M>
constexpr Field<T, M> field(const char* key, M T::*member) {
  return {key, member};
}

template <class T>
concept Record = requires { T::jsonFields(); };

// Finds the member for `key`: the exact name first, then one equal without regard to case.
const Value* findMember(const Value& object, std::string_view key);

std::string typeName(const Value& v);
Error typeError(std::string_view where, std::string_view expected, const Value& got);

Status read(const Value& v, std::string& out, std::string_view where);
Status read(const Value& v, std::int64_t& out, std::string_view where);
Status read(const Value& v, int& out, std::string_view where);
Status read(const Value& v, bool& out, std::string_view where);

template <Record T>
Status read(const Value& v, T& out, std::string_view where);

template <class T>
Status read(const Value& v, std::vector<T>& out, std::string_view where) {
  if (v.is_null()) {
    out.clear();
    return ok;
  }
  if (!v.is_array()) return std::unexpected(typeError(where, "array", v));
  std::vector<T> items(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    if (auto r = read(v[i], items[i], where); !r) return r;
  out = std::move(items);
  return ok;
}

template <class T>
Status read(const Value& v, std::optional<std::vector<T>>& out, std::string_view where) {
  if (v.is_null()) {
    out.reset();
    return ok;
  }
  std::vector<T> items;
  if (auto r = read(v, items, where); !r) return r;
  out = std::move(items);
  return ok;
}

template <class T>
Status read(const Value& v, std::map<std::string, T>& out, std::string_view where) {
  if (v.is_null()) {
    out.clear();
    return ok;
  }
  if (!v.is_object()) return std::unexpected(typeError(where, "object", v));
  std::map<std::string, T> items;
  for (auto it = v.begin(); it != v.end(); ++it) {
    T item{};
    if (auto r = read(it.value(), item, it.key()); !r) return r;
    items.emplace_hint(items.end(), it.key(), std::move(item));
  }
  out = std::move(items);
  return ok;
}

template <Record T>
Status read(const Value& v, T& out, std::string_view where) {
  if (v.is_null()) return ok;
  if (!v.is_object()) return std::unexpected(typeError(where, "object", v));
  Status status = ok;
  auto readField = [&](auto f) {
    if (!status) return;
    if (const Value* m = findMember(v, f.key)) status = read(*m, out.*(f.member), f.key);
  };
  std::apply([&](auto... f) { (readField(f), ...); }, T::jsonFields());
  return status;
}

// Writing.
inline OutValue write(const std::string& s) { return s; }
inline OutValue write(std::int64_t n) { return n; }
inline OutValue write(int n) { return n; }
inline OutValue write(bool b) { return b; }
template <Record T>
OutValue write(const T& record);
template <class T>
OutValue write(const std::vector<T>& items) {
  OutValue out = OutValue::array();
  for (const auto& item : items) out.push_back(write(item));
  return out;
}
template <class T>
OutValue write(const std::optional<T>& value) {
  return value ? write(*value) : OutValue(nullptr);
}
template <class T>
OutValue write(const std::map<std::string, T>& items) {
  OutValue out = OutValue::object();
  // The keys are unique and already in order: append them without the ordered object's
  // linear search per key, which makes a large map (the hash cache) quadratic.
  auto& members = out.get_ref<OutValue::object_t&>();
  members.reserve(items.size());
  for (const auto& [key, item] : items) members.Container::emplace_back(key, write(item));
  return out;
}
template <Record T>
OutValue write(const T& record) {
  OutValue out = OutValue::object();
  std::apply([&](auto... f) { ((out[f.key] = write(record.*(f.member))), ...); },
             T::jsonFields());
  return out;
}

// Serialises without failing: invalid UTF-8 becomes U+FFFD. indent < 0 gives one line.
std::string dump(const OutValue& v, int indent = -1);

// Parses text that must be exactly one JSON value (surrounding whitespace allowed).
Result<Value> parse(std::string_view text);
// Parses the first JSON value of a stream and ignores whatever follows it.
Result<Value> parseFirst(std::istream& in);

// Parses `text` (one JSON value) into `out`. `out` is changed only when the whole read succeeds.
template <class T>
Status decode(std::string_view text, T& out) {
  auto v = parse(text);
  if (!v) return std::unexpected(v.error());
  T copy = out;
  if (auto r = read(*v, copy, "value"); !r) return r;
  out = std::move(copy);
  return ok;
}

template <class T>
std::string encode(const T& value, int indent = -1) {
  return dump(write(value), indent);
}

}  // namespace ql::json
