# The Windows reader, made by the Linux tree (included from the top-level
# CMakeLists.txt when QUILLET_WINDOWS is on): the tree DIR/windows is
# configured with the mingw-w64 toolchain and built as part of this one
# (it compiles this tree's interface pictures and takes its icon), then
# this tree's quillet-bind binds the sample book into it: app/quillet.exe,
# beside app/quillet. The bare reader is app/quillet-reader.exe, installed
# with the tools (share/quillet/) so that quillet-bind --for windows finds it.
include(ExternalProject)
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QL_WINDOWS_GENERATED ${CMAKE_BINARY_DIR}/generated/windows)
set(QL_WINDOWS_ICON ${QL_WINDOWS_GENERATED}/quillet.ico)
set(QL_ICON_PNGS)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND QL_ICON_PNGS ${CMAKE_BINARY_DIR}/packaging/icons/hicolor/${size}x${size}/apps/quillet.png)
endforeach()
add_custom_command(
  OUTPUT ${QL_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QL_WINDOWS_GENERATED}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/make_ico.py ${QL_WINDOWS_ICON} ${QL_ICON_PNGS}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_ico.py desktop-icons
  COMMENT "Making the Windows icon"
  VERBATIM)
add_custom_target(windows-icon DEPENDS ${QL_WINDOWS_ICON})

set(QUILLET_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps/windows" CACHE PATH
    "Where scripts/windows-deps.sh installs the cross-built libraries (shared between trees if set)")
set(QL_WINDOWS_TREE ${CMAKE_BINARY_DIR}/windows)
set(QL_WINDOWS_BARE ${QL_WINDOWS_TREE}/app/quillet-reader.exe)
ExternalProject_Add(windows-reader
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${QL_WINDOWS_TREE}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
             -DCMAKE_BUILD_TYPE=Release -DQUILLET_HOST_TOOLS=${CMAKE_BINARY_DIR}
             -DQUILLET_WINDOWS_DEPS=${QUILLET_WINDOWS_DEPS}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${QL_WINDOWS_BARE}
  DEPENDS ql_assets windows-icon)

set(QL_BOUND_WINDOWS_READER ${CMAKE_BINARY_DIR}/app/quillet.exe)
set(QL_BARE_WINDOWS_READER ${CMAKE_BINARY_DIR}/app/quillet-reader.exe)
add_custom_command(
  OUTPUT ${QL_BARE_WINDOWS_READER} ${QL_BOUND_WINDOWS_READER}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QL_WINDOWS_BARE} ${QL_BARE_WINDOWS_READER}
  COMMAND quillet-bind --for windows ${QL_SAMPLE_BOOK} -o ${QL_BOUND_WINDOWS_READER}
          --reader ${QL_BARE_WINDOWS_READER}
  DEPENDS quillet-bind windows-reader ${QL_WINDOWS_BARE} ${QL_SAMPLE_BOOK}
  COMMENT "Binding the sample book into the Windows reader: app/quillet.exe"
  VERBATIM)
add_custom_target(quillet-exe ALL DEPENDS ${QL_BOUND_WINDOWS_READER})
add_dependencies(quillet-exe sample-book)

install(PROGRAMS ${QL_BARE_WINDOWS_READER} DESTINATION ${CMAKE_INSTALL_DATADIR}/quillet)
