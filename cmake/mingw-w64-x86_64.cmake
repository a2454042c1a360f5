# Cross-builds the Windows program with Debian's mingw-w64 compilers (the -posix flavour, whose
# C++ runtime has std::thread), linked statically so the .scr needs no DLL beyond Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ONDESSA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ONDESSA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ONDESSA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ONDESSA_MINGW_PREFIX}-windres)

# Only the cross environment (and prefixes added to CMAKE_FIND_ROOT_PATH, such as the
# cross-built libjpeg-turbo) is searched for headers and libraries; programs come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ONDESSA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
