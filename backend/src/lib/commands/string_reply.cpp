/*
 * Builds the complete success reply in a separate buffer and moves it over the input only after
 * escaping has succeeded, which keeps the input intact on bad UTF-8.
 */
#include "lib/commands/string_reply.hpp"

#include "lib/commands/command.hpp"
#include "lib/core/json_escape.hpp"

namespace zr {

namespace {

constexpr std::string_view kOpen = "{\"ok\":\"";
constexpr std::string_view kClose = "\"}";

}  // namespace

std::string_view string_reply_open() { return kOpen; }
std::string_view string_reply_close() { return kClose; }

bool make_string_reply(std::string& s) {
    std::string reply;
    // The extra eighth is room for escapes: 800 bytes reserve 7 + 800 + 100 + 2 = 909.
    reply.reserve(kOpen.size() + s.size() + s.size() / 8 + kClose.size());
    reply.append(kOpen);
    if (!append_json_escaped(reply, s)) return false;
    reply.append(kClose);
    s = std::move(reply);
    return true;
}

}  // namespace zr
