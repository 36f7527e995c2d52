# The Windows reader (included by app/CMakeLists.txt in the Windows tree):
# the same libraries, the registry for the settings store, the system's
# printing, and quillet-reader.exe with its resources (the icon, the
# manifest, the version). The sample book is bound into it by the Linux
# tree (quillet-bind --for windows).
quillet_library(ql_settings app/settings ql_book ql_base)
quillet_library(ql_print app/print ql_dialogs ql_winfw ql_book ql_gfx ql_base)
quillet_library(ql_reader app/reader ql_print ql_settings ql_dialogs ql_winfw ql_book ql_layout
                ql_gfx ql_styles ql_profiler ql_base)

set(QL_WINDOWS_ICON ${QUILLET_HOST_TOOLS}/generated/windows/quillet.ico)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/reader.rc.in ${CMAKE_CURRENT_BINARY_DIR}/reader.rc @ONLY)
add_executable(quillet-reader WIN32 main_reader.cpp ${CMAKE_CURRENT_BINARY_DIR}/reader.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/reader.rc PROPERTIES
  OBJECT_DEPENDS "${QL_WINDOWS_ICON};${CMAKE_CURRENT_SOURCE_DIR}/windows/reader.manifest")
target_link_libraries(quillet-reader PRIVATE ql_reader ql_platform_win32)
target_compile_definitions(quillet-reader PRIVATE QUILLET_VERSION="${PROJECT_VERSION}")
# A console program's standard streams under a GUI program: --help and
# --version print where they were started from (mingw's -mwindows entry
# still takes main()).
target_link_options(quillet-reader PRIVATE -Wl,--nxcompat -Wl,--dynamicbase -Wl,--high-entropy-va)
add_custom_command(TARGET quillet-reader POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --only-keep-debug quillet-reader.exe quillet-reader.debug
  COMMAND ${CMAKE_STRIP} --strip-all quillet-reader.exe
  COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=quillet-reader.debug quillet-reader.exe
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  VERBATIM)
