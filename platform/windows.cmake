# The Windows tree: the reader cross-built with mingw-w64. Its libraries
# come from scripts/windows-deps.sh (bzip2 and FreeType from Debian's
# source packages, static, cached in QUILLET_WINDOWS_DEPS); the interface
# pictures are drawn by the Linux tree named by QUILLET_HOST_TOOLS, whose
# tools also bind the sample book into this reader.
set(QUILLET_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps/windows" CACHE PATH
    "Where scripts/windows-deps.sh installs the cross-built libraries")
set(QUILLET_HOST_TOOLS "" CACHE PATH "The Linux build tree whose generated interface pictures this tree compiles")
if(NOT QUILLET_HOST_TOOLS)
  message(FATAL_ERROR "the Windows tree needs -DQUILLET_HOST_TOOLS=<a Linux build tree>")
endif()
set(QUILLET_SDL OFF CACHE BOOL "" FORCE)
# GCC 12 warns of an overlapping copy inside std::string's operator+ where
# there is none (GCC bug 105329); the Linux compiler does not inline it so.
add_compile_options(-Wno-restrict)
set(QUILLET_TESTS OFF CACHE BOOL "" FORCE)

execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-deps.sh ${QUILLET_WINDOWS_DEPS}
                RESULT_VARIABLE deps_status)
if(NOT deps_status EQUAL 0)
  message(FATAL_ERROR "the Windows libraries could not be cross-built (see above)")
endif()

add_library(BZip2::BZip2 STATIC IMPORTED)
set_target_properties(BZip2::BZip2 PROPERTIES IMPORTED_LOCATION ${QUILLET_WINDOWS_DEPS}/lib/libbz2.a
                      INTERFACE_INCLUDE_DIRECTORIES ${QUILLET_WINDOWS_DEPS}/include)
# Named as the Linux tree's pkg-config target, so that the CMake files
# above the platform stay the same.
add_library(PkgConfig::FREETYPE STATIC IMPORTED)
set_target_properties(PkgConfig::FREETYPE PROPERTIES
  IMPORTED_LOCATION ${QUILLET_WINDOWS_DEPS}/lib/libfreetype.a
  INTERFACE_INCLUDE_DIRECTORIES ${QUILLET_WINDOWS_DEPS}/include/freetype2)

# Files whose means only Linux has (sockets, processes, dlopen, SQLite,
# CUPS, cairo): their *_windows.cpp counterparts stand in.
set(QL_LINUX_ONLY
  book/book_map_linux.cpp
  app/settings/settings_store.cpp app/settings/store_guard.cpp
  app/reader/open_link.cpp
  app/reader/reader_control.cpp app/reader/reader_usage_places.cpp
  app/print/pdf_sheet.cpp app/print/print_libraries.cpp app/print/print_queues.cpp
  app/print/system_service.cpp app/print/pdf_file_destination.cpp app/print/pdf_target.cpp
  CACHE INTERNAL "")
