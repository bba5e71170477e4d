# qingyou_private_module(<target>)
#
# Makes a MODULE library one of the program's private modules, loaded on
# demand from the private library directory: built into the same place
# relative to the program as an installed tree has it (so the program finds it
# in the build tree by the same relative path, with no LD_LIBRARY_PATH),
# exporting only what it marks, and installed there.
function(qingyou_private_module target)
  # A module that calls nothing of the C library itself loses it to a link
  # "as needed"; a shared object that does not name it may be loaded into a
  # process before the C library's own start-up, which Debian's checks refuse.
  target_link_libraries(${target} PRIVATE -Wl,--push-state,--no-as-needed,-lc,--pop-state)
  cmake_path(ABSOLUTE_PATH QINGYOU_BINDIR_TO_PKGLIBDIR BASE_DIRECTORY ${CMAKE_BINARY_DIR}/app
             NORMALIZE OUTPUT_VARIABLE module_dir)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${module_dir}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  install(TARGETS ${target} LIBRARY DESTINATION ${QINGYOU_INSTALL_PKGLIBDIR})
endfunction()

# qingyou_module_loader(<name> MODULE <module> PREFIX <prefix> SOURCES <file>...
#                       [INCLUDES <dir>...] [LIBRARIES <lib>...])
#
# Two static builds of the small loader that opens <module> when it is first
# needed. <name> is the installed program's: it looks for the module only by
# the installed layout, so the program carries no path of the build tree.
# <name>_buildtree, for tests and tools built elsewhere in the tree, also knows
# where the module was built. The sources see <prefix>_MODULE_NAME,
# <prefix>_MODULE_FROM_BINDIR and <prefix>_MODULE_BUILD_PATH, which is empty
# in the installed program's (see MakePrivateModuleInfo). Whatever links a
# loader gets the module built with it.
function(qingyou_module_loader name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MODULE;PREFIX" "SOURCES;INCLUDES;LIBRARIES")
  if(NOT arg_MODULE OR NOT arg_PREFIX OR NOT arg_SOURCES)
    message(FATAL_ERROR "qingyou_module_loader(${name}): MODULE, PREFIX and SOURCES are needed")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qingyou_module_loader(${name}): unknown ${arg_UNPARSED_ARGUMENTS}")
  endif()
  foreach(loader ${name} ${name}_buildtree)
    add_library(${loader} STATIC ${arg_SOURCES})
    target_include_directories(${loader} PUBLIC ${PROJECT_SOURCE_DIR} ${arg_INCLUDES})
    target_link_libraries(${loader} PUBLIC ${arg_LIBRARIES} PRIVATE qingyou_warnings)
    target_compile_definitions(${loader} PRIVATE
      ${arg_PREFIX}_MODULE_NAME="$<TARGET_FILE_NAME:${arg_MODULE}>"
      ${arg_PREFIX}_MODULE_FROM_BINDIR="${QINGYOU_BINDIR_TO_PKGLIBDIR}")
    add_dependencies(${loader} ${arg_MODULE})
  endforeach()
  target_compile_definitions(${name} PRIVATE ${arg_PREFIX}_MODULE_BUILD_PATH="")
  target_compile_definitions(${name}_buildtree PRIVATE
    ${arg_PREFIX}_MODULE_BUILD_PATH="$<TARGET_FILE:${arg_MODULE}>")
endfunction()
