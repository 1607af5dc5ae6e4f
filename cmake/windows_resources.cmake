# The Windows programs' resources: an icon of each program's own (drawn by
# packaging/win32/make-icon), an application manifest and version information, compiled by
# windres into each program.
set(veltrana_win32_dir ${PROJECT_SOURCE_DIR}/packaging/win32)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Gives `target` (a program) its resources, with `description` as its description.
function(veltrana_windows_resources target description)
  set(VELTRANA_PROGRAM ${target})
  set(VELTRANA_DESCRIPTION ${description})
  set(VELTRANA_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(VELTRANA_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  set(VELTRANA_ICON ${PROJECT_BINARY_DIR}/resources/${target}.ico)
  set(VELTRANA_MANIFEST ${PROJECT_BINARY_DIR}/resources/${target}.manifest)
  set(rc ${PROJECT_BINARY_DIR}/resources/${target}.rc)
  add_custom_command(OUTPUT ${VELTRANA_ICON}
    COMMAND Python3::Interpreter ${veltrana_win32_dir}/make-icon ${target} ${VELTRANA_ICON}
    DEPENDS ${veltrana_win32_dir}/make-icon
    COMMENT "Drawing the icon of ${target}")
  add_custom_target(${target}_icon DEPENDS ${VELTRANA_ICON})
  configure_file(${veltrana_win32_dir}/program.manifest.in ${VELTRANA_MANIFEST} @ONLY)
  configure_file(${veltrana_win32_dir}/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${VELTRANA_ICON};${VELTRANA_MANIFEST}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} ${target}_icon)
endfunction()
