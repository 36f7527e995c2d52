# How the programs link: the one place that says it.
#
# The readers (quillet-reader, and so every bound book) are portable: their
# dynamic section names the C library alone (libc, libm, the dynamic
# loader), so that a bound book runs on any Linux desktop of the last years
# without installing anything. quillet_portable_program(TARGET) makes a
# program so:
#   - SDL2 is a static library built from Debian's source package by
#     scripts/sdl-static.sh (cached in QUILLET_SDL_PREFIX); it loads X11 or
#     Wayland by soname at run time.
#   - libstdc++, libgcc, bzip2, SQLite, FreeType, libpng, zlib and brotli are
#     linked from their static archives.
#   - fontconfig, CUPS and cairo are never linked; the code loads them with
#     dlopen when it first needs them (platform/common/fontconfig_library.*,
#     app/print/print_libraries.*).
# Every other program (the tools, quillet-drive, the tests) links the
# system's shared libraries, as any program of the distribution does: one
# copy of FreeType, libpng and zlib in a process where HarfBuzz loads the
# system's. quillet_installed_program(TARGET) marks one that is installed.
#
# The libraries name BZip2::BZip2, PNG::PNG, ZLIB::ZLIB, SQLite::SQLite3 and
# PkgConfig::FREETYPE as usual; in a portable tree these are defined here,
# before the find modules would make them, as interfaces that give the
# static archive to a program with the property QUILLET_STATIC_LINK and the
# shared library to the others (a link interface is evaluated for the
# program being linked).
#
# Installed and portable programs are stripped after linking (the compiler's
# .comment notes too), their debug information kept beside them in
# PROGRAM.debug, which debuggers find through the link the program keeps to
# it. Every program of a portable tree is hardened as Debian builds its
# packages: checked string and memory functions (_FORTIFY_SOURCE), stack
# protection, and relocations resolved at start and then made read-only.
#
# Sanitizer and fuzz builds are not portable: everything links the shared
# libraries and nothing is stripped (they test the code, not the package).

function(quillet_strip_keeping_debug target)
  # Plain names, not $<TARGET_FILE:...>, which would make the target depend
  # on itself in the library graph.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${target} ${target}.debug
    COMMAND ${CMAKE_STRIP} --strip-all --remove-section=.comment ${target}
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${target}.debug ${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    VERBATIM)
endfunction()

function(quillet_portable_program target)
  if(QUILLET_PORTABLE)
    set_target_properties(${target} PROPERTIES QUILLET_STATIC_LINK ON)
    quillet_strip_keeping_debug(${target})
  endif()
endfunction()

function(quillet_installed_program target)
  if(QUILLET_PORTABLE)
    quillet_strip_keeping_debug(${target})
  endif()
endfunction()

if(NOT QUILLET_PORTABLE)
  return()
endif()

set(QUILLET_SDL_PREFIX "${CMAKE_BINARY_DIR}/deps/sdl2" CACHE PATH
    "Where scripts/sdl-static.sh installs the static SDL2 (shared between build trees if set)")

# True while linking a portable program.
set(ql_static "$<BOOL:$<TARGET_PROPERTY:QUILLET_STATIC_LINK>>")
set(ql_shared "$<NOT:${ql_static}>")

# find_library for one static archive: libNAME.a, or a fatal error naming it.
function(quillet_static_archive var name)
  find_library(${var} NAMES lib${name}.a NO_CACHE)
  if(NOT ${var})
    message(FATAL_ERROR "portable build: lib${name}.a not found (scripts/setup.sh installs its -dev package)")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# quillet_dependency(TARGET NAME [STATIC_NEEDS...]): TARGET links libNAME.a
# and what that archive needs into a portable program, libNAME.so into any
# other.
function(quillet_dependency target name)
  quillet_static_archive(archive ${name})
  find_library(shared NAMES lib${name}.so NO_CACHE)
  if(NOT shared)
    message(FATAL_ERROR "lib${name}.so not found (scripts/setup.sh installs its -dev package)")
  endif()
  add_library(${target} INTERFACE IMPORTED)
  set(links "$<${ql_static}:${archive}>" "$<${ql_shared}:${shared}>")
  foreach(need ${ARGN})
    list(APPEND links "$<${ql_static}:${need}>")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${links}")
endfunction()

quillet_dependency(ZLIB::ZLIB z)
quillet_dependency(BZip2::BZip2 bz2)
quillet_dependency(PNG::PNG png16 ZLIB::ZLIB m)
quillet_dependency(SQLite::SQLite3 sqlite3 m Threads::Threads ${CMAKE_DL_LIBS})

# FreeType's static archive also needs the libraries it was built with
# (pkg-config --static --libs freetype2); pkg-config's target lists the
# shared library, which the others keep.
quillet_static_archive(ql_a_freetype freetype)
quillet_static_archive(ql_a_brotlidec brotlidec)
quillet_static_archive(ql_a_brotlicommon brotlicommon)
get_target_property(ql_freetype_shared PkgConfig::FREETYPE INTERFACE_LINK_LIBRARIES)
set_target_properties(PkgConfig::FREETYPE PROPERTIES INTERFACE_LINK_LIBRARIES
  "$<${ql_shared}:${ql_freetype_shared}>;$<${ql_static}:${ql_a_freetype}>;$<${ql_static}:PNG::PNG>;$<${ql_static}:${ql_a_brotlidec}>;$<${ql_static}:${ql_a_brotlicommon}>;$<${ql_static}:BZip2::BZip2>;$<${ql_static}:ZLIB::ZLIB>;$<${ql_static}:m>")

add_link_options($<${ql_static}:-static-libstdc++> $<${ql_static}:-static-libgcc>)
add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2> -fstack-protector-strong)
add_link_options(-Wl,-z,relro -Wl,-z,now)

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
