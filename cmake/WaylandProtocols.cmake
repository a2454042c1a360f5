# Wayland client code generated at build time: wayland-client and wayland-scanner from Debian,
# the stable and staging protocols from wayland-protocols, and the wlroots protocols from the
# folder that librust-wayland-protocols-dev installs (no Debian package of their own ships them),
# and KDE's from plasma-wayland-protocols where it is installed.
# The tree carries no protocol file; the generated code goes to the build folder.
#
#   ondessa_wayland_protocols(<library> <protocol>...)
#
# makes a static library of the client code of each protocol, named by its XML file's base name
# (xdg-shell, wlr-layer-shell-unstable-v1, ...); its users include "<protocol>-client-protocol.h".
# Each library generates its own copy, so two libraries may name the same protocol.
# ONDESSA_WAYLAND_FOUND says whether all of it is on this machine.

include_guard(GLOBAL)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ONDESSA_WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
  pkg_get_variable(ONDESSA_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
endif()
find_program(ONDESSA_WAYLAND_SCANNER wayland-scanner)
# The newest crate's copy where several versions are installed.
file(GLOB ONDESSA_WLR_PROTOCOL_DIRS LIST_DIRECTORIES true
  /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable)
set(ONDESSA_WLR_PROTOCOLS_DIR "")
if(ONDESSA_WLR_PROTOCOL_DIRS)
  list(SORT ONDESSA_WLR_PROTOCOL_DIRS COMPARE NATURAL ORDER DESCENDING)
  list(GET ONDESSA_WLR_PROTOCOL_DIRS 0 ONDESSA_WLR_PROTOCOLS_DIR)
endif()

# KDE's own protocols (the KWin tests' fake input), where plasma-wayland-protocols is installed.
find_package(PlasmaWaylandProtocols QUIET CONFIG)

if(ONDESSA_WAYLAND_CLIENT_FOUND AND ONDESSA_WAYLAND_SCANNER AND ONDESSA_WAYLAND_PROTOCOLS_DIR
    AND ONDESSA_WLR_PROTOCOLS_DIR)
  set(ONDESSA_WAYLAND_FOUND ON)
else()
  set(ONDESSA_WAYLAND_FOUND OFF)
endif()

function(ondessa_wayland_protocols library)
  if(NOT ONDESSA_WAYLAND_FOUND)
    message(FATAL_ERROR "Wayland code needs libwayland-dev, libwayland-bin, wayland-protocols and "
      "librust-wayland-protocols-dev (scripts/setup.sh installs them)")
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${library})
  set(sources)
  foreach(protocol ${ARGN})
    file(GLOB_RECURSE found ${ONDESSA_WAYLAND_PROTOCOLS_DIR}/${protocol}.xml ${ONDESSA_WLR_PROTOCOLS_DIR}/${protocol}.xml
      ${PLASMA_WAYLAND_PROTOCOLS_DIR}/${protocol}.xml)
    if(NOT found)
      message(FATAL_ERROR "no Wayland protocol '${protocol}' in ${ONDESSA_WAYLAND_PROTOCOLS_DIR} or ${ONDESSA_WLR_PROTOCOLS_DIR}")
    endif()
    list(GET found 0 xml)
    add_custom_command(OUTPUT ${output}/${protocol}-client-protocol.h
      COMMAND ${CMAKE_COMMAND} -E make_directory ${output}
      COMMAND ${ONDESSA_WAYLAND_SCANNER} client-header ${xml} ${output}/${protocol}-client-protocol.h
      # layer-shell names an argument "namespace", a keyword of the C++ that includes the header
      COMMAND sed -i "s/char \\*namespace)/char *name_space)/; s/, namespace)/, name_space)/"
        ${output}/${protocol}-client-protocol.h
      DEPENDS ${xml} VERBATIM)
    add_custom_command(OUTPUT ${output}/${protocol}-protocol.c
      COMMAND ${CMAKE_COMMAND} -E make_directory ${output}
      COMMAND ${ONDESSA_WAYLAND_SCANNER} private-code ${xml} ${output}/${protocol}-protocol.c
      DEPENDS ${xml} VERBATIM)
    list(APPEND sources ${output}/${protocol}-client-protocol.h ${output}/${protocol}-protocol.c)
  endforeach()
  add_library(${library} STATIC ${sources})
  target_include_directories(${library} SYSTEM PUBLIC ${output})
  target_link_libraries(${library} PUBLIC PkgConfig::ONDESSA_WAYLAND_CLIENT)
  # The scanner's output is not ours to keep warning-free.
  target_compile_options(${library} PRIVATE -w)
endfunction()
