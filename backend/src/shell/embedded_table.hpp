#pragma once
#include <span>

#include "lib/startup/embedded_files.hpp"

namespace zr {

// The page's files, compiled in at build time.
std::span<const EmbeddedFile> embedded_page_files();

}  // namespace zr
