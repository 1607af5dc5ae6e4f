# Cross-builds the 32-bit Windows program with Debian's i686 MinGW-w64 compilers
# (package g++-mingw-w64-i686). The win32-thread variant is used: the converter needs no
# threads, and its runtime links statically without a pthread DLL.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(mingw_prefix i686-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-win32)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-win32)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

# Libraries are looked for in the MinGW tree (Debian's zlib for MinGW is there) and in the
# prefix of static cross-built libraries that scripts/build-win32 makes.
set(VELTRANA_CROSS_PREFIX "" CACHE PATH "Prefix of the static libraries cross-built for MinGW")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELTRANA_CROSS_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${VELTRANA_CROSS_PREFIX} /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC 12 warns of overlapping copies inside its own std::string at -O2 (its bug 105329) where
# none can be; the warning is left to the native build, which does not have the fault.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
