# A Windows program is shipped stripped, its debug info in PROGRAM.exe.debug
# beside it (linked by name, so a debugger given both finds it): the same
# optimised build then serves the tests and the packages.
function(quav_ship_program target)
  if(NOT WIN32 OR NOT CMAKE_OBJCOPY)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()

# Who makes the programs, as the packages and the programs' details say it.
set(QUAV_VENDOR "The QUAV Download Tool developers")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE QUAV_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
set(QUAV_ICON_FILE ${PROJECT_SOURCE_DIR}/packaging/icons/quav-download-tool.ico)

# A Windows program's icon (APPICON) and version resource: Properties,
# Details names the program, its maker, copyright and version.
function(quav_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  set(QUAV_RESOURCE_TARGET ${target})
  set(QUAV_RESOURCE_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version-resource.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
