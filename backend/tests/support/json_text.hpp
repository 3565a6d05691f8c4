#pragma once
// Compact JSON text of written values, as the command surface's answers have it.
#include <string>

#include "lib/model/json_io.hpp"

namespace zr::test {

// Invalid UTF-8 is replaced, never thrown.
inline std::string write_compact(const OrderedJson& j) {
    return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}
inline std::string write_design_compact(const Design& d) { return write_compact(to_json(d)); }

}  // namespace zr::test
