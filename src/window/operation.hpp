// Typed page operations: turns a method into a BoundOperation that decodes the page's argument
// list into the method's parameter types and encodes its result as JSON.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/text.hpp"
#include "window/host.hpp"

namespace ql {

namespace detail {

// A null argument would leave the parameter at its empty value; across the bridge that is a
// call of the wrong type, not an empty text or a record of defaults.
template <class T>
Status readArgument(const json::Value& v, T& out, std::size_t index) {
  std::string where = strf("argument %d", static_cast<int>(index + 1));
  if (v.is_null()) return fail("json: " + where + ": unexpected null");
  return json::read(v, out, where);
}

}  // namespace detail

// The call must carry exactly one argument per parameter, each decodable into its type. The
// result: void gives null; Status gives null or its error; any other value its JSON.
template <class C, class R, class... A>
BoundOperation boundMethod(C& object, R (C::*method)(A...)) {
  return [&object, method](const json::Value& args) -> Result<json::OutValue> {
    if (!args.is_array() || args.size() != sizeof...(A))
      return fail(strf("expected %d argument(s), got %d", static_cast<int>(sizeof...(A)),
                       static_cast<int>(args.is_array() ? args.size() : 0)));
    std::tuple<std::decay_t<A>...> values;
    Status decoded = ok;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((decoded = decoded ? detail::readArgument(args[I], std::get<I>(values), I) : decoded),
       ...);
    }(std::index_sequence_for<A...>{});
    if (!decoded) return std::unexpected(decoded.error());

    auto invoke = [&] {
      return std::apply([&](auto&... a) { return (object.*method)(a...); }, values);
    };
    if constexpr (std::is_void_v<R>) {
      invoke();
      return json::OutValue(nullptr);
    } else if constexpr (std::is_same_v<R, Status>) {
      if (Status s = invoke(); !s) return std::unexpected(s.error());
      return json::OutValue(nullptr);
    } else {
      return json::write(invoke());
    }
  };
}

}  // namespace ql
