/*
 * Holds the non-template parts of the JSON rules: member lookup, readers per type that leave the
 * target untouched on null, error text naming the field, and parsing that reports the library's
 * own fault description.
 */
#include "core/json.hpp"

#include <istream>
#include <limits>

#include "core/text.hpp"

namespace ql::json {

// The case-blind scan returns the first match in the object's key order, ascending by bytes: for
// key "path" with both "PATH" and "Path" present, "PATH" wins because 'A' sorts before 'a'.
const Value* findMember(const Value& object, std::string_view key) {
  if (auto it = object.find(key); it != object.end()) return &*it;
  for (auto it = object.begin(); it != object.end(); ++it)
    if (equalsIgnoreCase(it.key(), key)) return &it.value();
  return nullptr;
}

std::string typeName(const Value& v) {
  // Plain type_name says "number" for floats too; this tells a reader that 1.5 failed for an
  // integer field because of its fraction.
  if (v.is_number_float()) return "number with a fraction";
  return v.type_name();
}

Error typeError(std::string_view where, std::string_view expected, const Value& got) {
  return Error("json: " + std::string(where) + ": expected " + std::string(expected) + ", got " +
               typeName(got));
}

Status read(const Value& v, std::string& out, std::string_view where) {
  if (v.is_null()) return ok;
  if (!v.is_string()) return std::unexpected(typeError(where, "string", v));
  out = v.get_ref<const std::string&>();
  return ok;
}

Status read(const Value& v, std::int64_t& out, std::string_view where) {
  if (v.is_null()) return ok;
  // The library stores non-negative integers as unsigned, so 5 takes the second branch;
  // 9223372036854775808 fails as out of range.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    out = v.get<std::int64_t>();
    return ok;
  }
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      out = static_cast<std::int64_t>(u);
      return ok;
    }
    return fail("json: " + std::string(where) + ": number out of range");
  }
  return std::unexpected(typeError(where, "integer", v));
}

Status read(const Value& v, int& out, std::string_view where) {
  // Starting from out makes a null leave out unchanged; 3000000000 passes the 64-bit read but
  // fails here.
  std::int64_t wide = out;
  if (auto r = read(v, wide, where); !r) return r;
  if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
    return fail("json: " + std::string(where) + ": number out of range");
  out = static_cast<int>(wide);
  return ok;
}

Status read(const Value& v, bool& out, std::string_view where) {
  if (v.is_null()) return ok;
  if (!v.is_boolean()) return std::unexpected(typeError(where, "boolean", v));
  out = v.get<bool>();
  return ok;
}

std::string dump(const OutValue& v, int indent) {
  // Replace turns invalid UTF-8 into U+FFFD instead of throwing; false keeps non-ASCII characters
  // unescaped.
  return v.dump(indent, ' ', false, OutValue::error_handler_t::replace);
}

Result<Value> parse(std::string_view text) {
  // No callback and exceptions off: a malformed text yields a discarded value instead of throwing.
  Value v = Value::parse(text, nullptr, false);
  if (v.is_discarded()) {
    // Parse again with exceptions on, only to get the reader's description of the fault.
    try {
      auto unused = Value::parse(text);
      (void)unused;
    } catch (const Value::exception& e) {
      return fail(e.what());
    }
    return fail("json: invalid document");
  }
  return v;
}

Result<Value> parseFirst(std::istream& in) {
  // operator>> stops after one complete value, leaving the rest of the stream unread.
  Value v;
  try {
    in >> v;
  } catch (const Value::exception& e) {
    return fail(e.what());
  }
  return v;
}

}  // namespace ql::json
