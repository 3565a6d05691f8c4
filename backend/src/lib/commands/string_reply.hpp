#pragma once
// The reply text of an answer that is one string: the JSON writer's bytes, written directly.
#include <string>

namespace zr {

// Rewrites s into {"ok":"<s escaped as the JSON writer escapes it>"}. False, with s unchanged,
// when s is not UTF-8.
bool make_string_reply(std::string& s);

}  // namespace zr
