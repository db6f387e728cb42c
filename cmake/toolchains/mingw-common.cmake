# Windows with MinGW-w64 GCC (posix thread model, for std::mutex in the tools),
# included by the toolchain file of each width after it sets CMAKE_SYSTEM_PROCESSOR.
# Everything links statically, so the binaries import only Windows system DLLs
# and our own; the links are reproducible (no time stamp, fixed image base).
set(CMAKE_SYSTEM_NAME Windows)
set(VELDOR_MINGW_PREFIX ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${VELDOR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELDOR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELDOR_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${VELDOR_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${VELDOR_MINGW_PREFIX}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${VELDOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(veldor_link_flags "-static -Wl,--no-insert-timestamp -Wl,--disable-auto-image-base")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${veldor_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${veldor_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${veldor_link_flags}")
