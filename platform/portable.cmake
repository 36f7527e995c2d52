# The portable build: programs whose dynamic section names the C library
# alone (libc, libm, the dynamic loader), so that a bound book runs on any
# Linux desktop of the last years without installing anything.
#
#   - SDL2 is a static library built from Debian's source package by
#     scripts/sdl-static.sh (cached in QUILLET_SDL_PREFIX); it loads X11 or
#     Wayland by soname at run time.
#   - libstdc++, libgcc, bzip2, SQLite, FreeType, libpng, zlib and brotli are
#     linked from their static archives: the imported targets the find
#     modules made are pointed at the archives, so every CMake file below
#     keeps naming BZip2::BZip2, PNG::PNG, ... as usual.
#   - fontconfig, CUPS and cairo are never linked; the code loads them with
#     dlopen when it first needs them (platform/common/fontconfig_library.*,
#     app/print/print_libraries.*).
# Sanitizer and fuzz builds stay dynamic: they test the code, not the package.
if(NOT QUILLET_PORTABLE)
  return()
endif()

set(QUILLET_SDL_PREFIX "${CMAKE_BINARY_DIR}/deps/sdl2" CACHE PATH
    "Where scripts/sdl-static.sh installs the static SDL2 (shared between build trees if set)")

# find_library for one static archive: libNAME.a, or a fatal error naming it.
function(quillet_static_archive var name)
  find_library(${var} NAMES lib${name}.a NO_CACHE)
  if(NOT ${var})
    message(FATAL_ERROR "portable build: lib${name}.a not found (scripts/setup.sh installs its -dev package)")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

quillet_static_archive(ql_a_z z)
quillet_static_archive(ql_a_bz2 bz2)
quillet_static_archive(ql_a_png png16)
quillet_static_archive(ql_a_freetype freetype)
quillet_static_archive(ql_a_brotlidec brotlidec)
quillet_static_archive(ql_a_brotlicommon brotlicommon)
quillet_static_archive(ql_a_sqlite sqlite3)

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(SQLite3 REQUIRED)

# The find modules may have set per-configuration locations; set them all.
function(quillet_point_at_archive target archive)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${archive}
    IMPORTED_LOCATION_RELEASE ${archive} IMPORTED_LOCATION_DEBUG ${archive})
endfunction()
quillet_point_at_archive(ZLIB::ZLIB ${ql_a_z})
quillet_point_at_archive(BZip2::BZip2 ${ql_a_bz2})
quillet_point_at_archive(PNG::PNG ${ql_a_png})
set_target_properties(PNG::PNG PROPERTIES INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;m")
quillet_point_at_archive(SQLite::SQLite3 ${ql_a_sqlite})
set_target_properties(SQLite::SQLite3 PROPERTIES
                      INTERFACE_LINK_LIBRARIES "m;Threads::Threads;${CMAKE_DL_LIBS}")
# pkg-config's FreeType target lists the shared library; its static form also
# needs the libraries it was built with (pkg-config --static --libs freetype2).
# An imported archive target of its own, so that the linker sees its
# dependencies after it.
add_library(ql_brotli_static STATIC IMPORTED)
set_target_properties(ql_brotli_static PROPERTIES IMPORTED_LOCATION ${ql_a_brotlidec}
                      INTERFACE_LINK_LIBRARIES ${ql_a_brotlicommon})
add_library(ql_freetype_static STATIC IMPORTED)
set_target_properties(ql_freetype_static PROPERTIES IMPORTED_LOCATION ${ql_a_freetype}
  INTERFACE_LINK_LIBRARIES "PNG::PNG;ql_brotli_static;BZip2::BZip2;ZLIB::ZLIB;m")
set_target_properties(PkgConfig::FREETYPE PROPERTIES INTERFACE_LINK_LIBRARIES ql_freetype_static)

add_link_options(-static-libstdc++ -static-libgcc)

if(QUILLET_SDL)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/sdl-static.sh ${QUILLET_SDL_PREFIX}
                  RESULT_VARIABLE sdl_status)
  if(NOT sdl_status EQUAL 0)
    message(FATAL_ERROR "portable build: the static SDL2 could not be built (see above)")
  endif()
  add_library(ql_sdl2_static STATIC IMPORTED)
  set_target_properties(ql_sdl2_static PROPERTIES
    IMPORTED_LOCATION ${QUILLET_SDL_PREFIX}/lib/libSDL2.a
    INTERFACE_INCLUDE_DIRECTORIES ${QUILLET_SDL_PREFIX}/include/SDL2
    INTERFACE_COMPILE_DEFINITIONS _REENTRANT
    INTERFACE_LINK_LIBRARIES "Threads::Threads;m;rt;${CMAKE_DL_LIBS}")
endif()
