// The interfaces of the xdg-shell protocol, as wayland-scanner describes them, for the
// compositor's answer of wayland_workarea.cpp. The header declares them extern "C" first, so that
// the definitions that follow have the external linkage they have in C.
#include "xdg-shell-client-protocol.h"

#include "xdg-shell-protocol.c"
