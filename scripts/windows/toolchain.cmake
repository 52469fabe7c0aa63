# Cross-compiling for 64-bit Windows with MinGW-w64 (posix threads) against the prefix that
# scripts/build-windows.sh builds; SKRIBON_WIN_PREFIX names it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
if(NOT SKRIBON_WIN_PREFIX)
  set(SKRIBON_WIN_PREFIX "$ENV{SKRIBON_WIN_PREFIX}")
endif()
# Try-compiles see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SKRIBON_WIN_PREFIX)
set(CMAKE_FIND_ROOT_PATH "${SKRIBON_WIN_PREFIX}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every library is static, so pkg-config must name what they link in turn.
set(PKG_CONFIG_EXECUTABLE "${CMAKE_CURRENT_LIST_DIR}/pkg-config-static" CACHE FILEPATH "")
set(ENV{PKG_CONFIG_LIBDIR} "${SKRIBON_WIN_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
