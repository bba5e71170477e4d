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
