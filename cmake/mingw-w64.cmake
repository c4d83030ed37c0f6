# Cross build for 64-bit Windows with Debian's mingw-w64 (GCC, POSIX thread model), against the
# static libraries that scripts/windeps.sh builds into one prefix:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DTRONDEL_WIN_PREFIX=$(scripts/windeps.sh)
# (or TRONDEL_WIN_PREFIX in the environment). Programs link statically, so they need no DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT TRONDEL_WIN_PREFIX AND DEFINED ENV{TRONDEL_WIN_PREFIX})
  set(TRONDEL_WIN_PREFIX "$ENV{TRONDEL_WIN_PREFIX}")
endif()
if(NOT TRONDEL_WIN_PREFIX)
  message(FATAL_ERROR "Set TRONDEL_WIN_PREFIX (cache or environment) to the prefix scripts/windeps.sh prints")
endif()
set(TRONDEL_WIN_PREFIX "${TRONDEL_WIN_PREFIX}" CACHE PATH "Windows dependency prefix (scripts/windeps.sh)")
# try_compile projects read this file again: hand them the prefix.
set(ENV{TRONDEL_WIN_PREFIX} "${TRONDEL_WIN_PREFIX}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRONDEL_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${TRONDEL_WIN_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the prefix only. Its .pc files name their own folder (${pcfiledir}) and list every
# library a static link needs in Libs, so no sysroot and no --static are needed.
set(ENV{PKG_CONFIG_LIBDIR} "${TRONDEL_WIN_PREFIX}/lib/pkgconfig:${TRONDEL_WIN_PREFIX}/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

# FindOpenSSL then adds the system libraries a static libcrypto needs.
set(OPENSSL_USE_STATIC_LIBS TRUE)

# libstdc++, libgcc and winpthread linked in: no compiler DLL travels with the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest, and GoogleTest's test discovery, run the programs under Wine where it is installed.
find_program(TRONDEL_WINE NAMES wine)
if(TRONDEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TRONDEL_WINE}")
endif()
