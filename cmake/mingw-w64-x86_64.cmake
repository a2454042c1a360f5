# Cross-builds the Windows program with Debian's mingw-w64 compilers (the -posix flavour, whose
# C++ runtime has std::thread), linked statically so the .scr needs no DLL beyond Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ONDESSA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ONDESSA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ONDESSA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ONDESSA_MINGW_PREFIX}-windres)

# Only the cross environment and the prefixes given with -DCMAKE_FIND_ROOT_PATH=... (such as the
# cross-built libjpeg-turbo) are searched for headers and libraries; programs come from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ONDESSA_MINGW_PREFIX})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Cross-built tests run under Wine, in a private prefix kept in the build folder.
get_filename_component(ONDESSA_SCRIPTS_DIR ${CMAKE_CURRENT_LIST_DIR}/../scripts ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ONDESSA_SCRIPTS_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
