// The message loop written straight into a JSON string, for the compile command's reply.
#include "brs_codegen/event_loop_blocks.hpp"

namespace zr {

template void emit_display_power(brs::JsonScript&, bool, std::string_view);
template Status emit_event_loop(brs::JsonScript&, const std::vector<std::string>&, const std::vector<Element>&,
                                const std::optional<PortraitRotation>&, std::uint32_t, const LayerFlags&,
                                const std::vector<VideoWindow>&);

}  // namespace zr
