// The script written straight into a JSON string, for the compile command's reply.
#include "brs_codegen/autorun_blocks.hpp"

namespace zr {

template Status write_autorun_script(brs::JsonScript&, const Design&, std::uint64_t, std::uint32_t);

}  // namespace zr
