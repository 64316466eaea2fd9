# launcher_windows_resources(target): gives the Windows launcher its icon group and version
# record (src/app/launcher.rc.in) and makes it a windowed program without a console.
function(launcher_windows_resources target)
  # "2026.1010.0049" -> 2026,1010,49,0; a version that is not three numbers (such as "dev")
  # gives 0,0,0,0. The text itself stands in the version strings unchanged.
  set(LAUNCHER_VERSION_NUMBERS "0,0,0,0")
  if(LAUNCHER_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    math(EXPR a "${CMAKE_MATCH_1}")
    math(EXPR b "${CMAKE_MATCH_2}")
    math(EXPR c "${CMAKE_MATCH_3}")
    set(LAUNCHER_VERSION_NUMBERS "${a},${b},${c},0")
  endif()
  set(LAUNCHER_ICON "${PROJECT_SOURCE_DIR}/src/app/launcher.ico")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
  configure_file(${PROJECT_SOURCE_DIR}/src/app/launcher.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${LAUNCHER_ICON})
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
