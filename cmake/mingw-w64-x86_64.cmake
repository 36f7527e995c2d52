# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain
# (g++-mingw-w64-x86-64-posix): scripts/build.sh build-windows
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQUILLET_HOST_TOOLS=build
#
# The -posix compilers: their thread model is winpthreads, so std::thread
# and std::mutex work (the -win32 ones have neither in this GCC).
# libstdc++, libgcc and winpthreads are linked statically, so that the
# program imports nothing but DLLs every Windows has (the C runtime,
# msvcrt.dll, is one of them).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ql_mingw x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ql_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ql_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${ql_mingw}-windres)
set(CMAKE_AR ${ql_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ql_mingw}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${ql_mingw}-objcopy CACHE FILEPATH "")
set(CMAKE_STRIP ${ql_mingw}-strip CACHE FILEPATH "")

# Headers and libraries of the target only; programs (pkg-config, the
# host's tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ql_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: -static takes winpthreads' archive too (it would
# otherwise come as libwinpthread-1.dll).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
