// The message loop in the script as it is.
#include "brs_codegen/event_loop_blocks.hpp"

namespace zr {

template void emit_display_power(brs::PlainScript&, bool, std::string_view);
template Status emit_event_loop(brs::PlainScript&, const std::vector<std::string>&, const std::vector<Element>&,
                                const std::optional<PortraitRotation>&, std::uint32_t, const LayerFlags&,
                                const std::vector<VideoWindow>&);

}  // namespace zr
