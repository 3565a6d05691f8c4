#pragma once
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace zr {

// The 32 x 32 window icon: a red rounded square with a white display on a stand;
// nullptr if the embedded image does not decode.
GdkPixbuf* make_window_icon();

}  // namespace zr
