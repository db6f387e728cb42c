# What `cmake --install` puts under the prefix: the tools in bin/, the libraries they load beside
# them (lib/ on Linux, found through the tools' run path and the loader's lib/ look-up), and on
# Linux each tool's man page and bash completion, made at build time by the tool itself from its
# command-line definitions.
include(GNUInstallDirs)

set(VELDOR_TOOLS romflash)
set(VELDOR_TOOL_LIBRARIES KESMO ${VELDOR_UPDATE_MODULE})
if(VELDOR_32BIT)
  list(APPEND VELDOR_TOOLS tunectl)
  list(APPEND VELDOR_TOOL_LIBRARIES NEMLO tunelink32)
endif()

if(WIN32)
  # A host's folder holds the executables and every DLL they load.
  install(TARGETS ${VELDOR_TOOLS} ${VELDOR_TOOL_LIBRARIES} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
  return()
endif()

set_target_properties(${VELDOR_TOOLS} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
set_target_properties(${VELDOR_TOOL_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${VELDOR_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${VELDOR_TOOL_LIBRARIES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

set(VELDOR_PAGES_DIR ${CMAKE_BINARY_DIR}/share)
foreach(tool ${VELDOR_TOOLS})
  set(man ${VELDOR_PAGES_DIR}/man/man1/${tool}.1)
  set(completion ${VELDOR_PAGES_DIR}/bash-completion/completions/${tool})
  add_custom_command(OUTPUT ${man} ${completion}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${VELDOR_PAGES_DIR}/man/man1
                             ${VELDOR_PAGES_DIR}/bash-completion/completions
                     COMMAND $<TARGET_FILE:${tool}> --write-man-page ${man}
                     COMMAND $<TARGET_FILE:${tool}> --write-bash-completion ${completion}
                     DEPENDS ${tool} COMMENT "man page and bash completion of ${tool}" VERBATIM)
  add_custom_target(${tool}_pages ALL DEPENDS ${man} ${completion})
  install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endforeach()
