# Finds what the Wayland backend is built from: libwayland-client, wayland-scanner, the stable
# protocols of wayland-protocols and the wlroots protocols Debian ships in
# librust-wayland-protocols-dev (found by a glob, whatever its version). The tree carries no
# protocol file. Sets ONDESSA_WAYLAND_FOUND and, when found, ONDESSA_WAYLAND_PROTOCOL_FILES.
find_package(PkgConfig QUIET)
set(ONDESSA_WAYLAND_FOUND OFF)
if(NOT PkgConfig_FOUND)
  return()
endif()
pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
find_program(WAYLAND_SCANNER wayland-scanner)
file(GLOB ONDESSA_WLR_PROTOCOL_DIRS LIST_DIRECTORIES true
  /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable)
list(SORT ONDESSA_WLR_PROTOCOL_DIRS COMPARE NATURAL ORDER DESCENDING) # the newest first
list(GET ONDESSA_WLR_PROTOCOL_DIRS 0 ONDESSA_WLR_PROTOCOL_DIR)
if(NOT WAYLAND_CLIENT_FOUND OR NOT WAYLAND_SCANNER OR NOT WAYLAND_PROTOCOLS_DIR OR NOT ONDESSA_WLR_PROTOCOL_DIR)
  return()
endif()
set(ONDESSA_WAYLAND_PROTOCOL_FILES
  ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
  ${ONDESSA_WLR_PROTOCOL_DIR}/wlr-layer-shell-unstable-v1.xml
  ${ONDESSA_WLR_PROTOCOL_DIR}/wlr-screencopy-unstable-v1.xml)
foreach(file ${ONDESSA_WAYLAND_PROTOCOL_FILES})
  if(NOT EXISTS ${file})
    return()
  endif()
endforeach()
set(ONDESSA_WAYLAND_FOUND ON)
