// design.json as the project reader meets it: our own pull parser, in document order.
#include <regex>

#include "fuzz_target.hpp"
#include "lib/model/json_io.hpp"

ZR_FUZZ_TARGET(design_text) {
    using namespace zr;
    const std::string_view text = fuzz::as_text(data, size);
    auto design = read_design_text(text);
    if (!design) {
        static const std::regex position(" at line [0-9]+ column [0-9]+$");
        if (!std::regex_search(design.error(), position)) fuzz::violated("a refusal names its position", design.error());
        return 0;
    }
    // What we write reads back as the same design, on both paths.
    const std::string pretty = write_design_pretty(*design);
    auto again = read_design_text(pretty);
    if (!again) fuzz::violated("the pretty form reads back", again.error());
    if (!(*again == *design)) fuzz::violated("the pretty form reads back unchanged", pretty);
    auto value = read_design_value(Json::parse(pretty));
    if (!value) fuzz::violated("the pretty form reads back on the value path", value.error());
    if (!(*value == *design)) fuzz::violated("the pretty form reads back unchanged on the value path");
    return 0;
}
