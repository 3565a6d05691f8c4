// A design as a command argument: JSON parsed by the shell, then read from the value.
#include "fuzz_target.hpp"
#include "lib/model/json_io.hpp"

ZR_FUZZ_TARGET(design_value) {
    using namespace zr;
    Json v = Json::parse(fuzz::as_text(data, size), nullptr, /*allow_exceptions=*/false);
    if (v.is_discarded()) return 0;
    auto design = read_design_value(v);
    if (!design) {
        if (design.error().empty()) fuzz::violated("a refusal says why");
        return 0;
    }
    // As a command answers with it.
    auto again = read_design_value(Json::parse(to_json(*design).dump(-1, ' ', false, OrderedJson::error_handler_t::replace)));
    if (!again) fuzz::violated("the written value reads back", again.error());
    if (!(*again == *design)) fuzz::violated("the written value reads back unchanged");
    auto text = read_design_text(write_design_pretty(*design));
    if (!text) fuzz::violated("the pretty form reads back on the text path", text.error());
    if (!(*text == *design)) fuzz::violated("the pretty form reads back unchanged on the text path");
    return 0;
}
