#pragma once
// The reply text of an answer that is one string, a compiled script of megabytes, made in the
// string's own buffer: the JSON writer's bytes without a second buffer of that size.
#include <string>

namespace zr {

// Rewrites s into {"ok":"<s escaped as the JSON writer escapes it>"}, in place; a long s is
// taken in parts on several threads. False, with s unchanged, when s is not UTF-8.
bool make_string_reply(std::string& s);

}  // namespace zr
