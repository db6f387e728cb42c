# Build helpers for the Windows binaries (MinGW presets).

# An import library for `dll` made with "dlltool -k" from a .def file of ours
# whose lines are Name@N for stdcall functions: the linker finds the decorated
# symbol, the DLL is asked for the undecorated name. On x86-64 there is no
# decoration, so "@N" is dropped from a copy of the .def first.
# Gives an interface target `name` to link against.
function(veldor_import_library name dll def)
  set(lib ${CMAKE_BINARY_DIR}/lib/lib${name}.a)
  set(source ${def})
  if(NOT VELDOR_32BIT)
    file(READ ${def} text)
    string(REGEX REPLACE "@[0-9]+" "" text "${text}")
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
    file(WRITE ${source}.new "${text}")
    configure_file(${source}.new ${source} COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  endif()
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_DLLTOOL} -k -d ${source} -D ${dll} -l ${lib}
    DEPENDS ${source}
    COMMENT "Import library ${lib} for ${dll}"
    VERBATIM)
  add_custom_target(${name}_implib DEPENDS ${lib})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${lib})
  add_dependencies(${name} ${name}_implib)
endfunction()

# The DOS-stub marker: after `target` links, `text` is written at file offset
# 0x50 of its file (in place of the start of the stub text) and the PE
# checksum is made valid again. The writer is a small program built with the
# host's compiler. Nothing to do for ELF files: a no-op outside Windows builds.
function(veldor_pe_marker target text)
  if(NOT WIN32)
    return()
  endif()
  add_dependencies(${target} veldor_pe_marker_tool)
  # A changed tool links the file again, and so marks it again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VELDOR_PE_MARKER})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${VELDOR_PE_MARKER} $<TARGET_FILE:${target}> 0x50 ${text}
    COMMENT "DOS-stub marker in $<TARGET_FILE_NAME:${target}>"
    VERBATIM)
endfunction()

if(WIN32)
  find_program(VELDOR_HOST_CXX NAMES g++ c++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(VELDOR_PE_MARKER ${CMAKE_BINARY_DIR}/host-tools/pe_marker)
  add_custom_command(OUTPUT ${VELDOR_PE_MARKER}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host-tools
    COMMAND ${VELDOR_HOST_CXX} -std=c++17 -O2 -Wall -Wextra -Werror -o ${VELDOR_PE_MARKER}
            ${CMAKE_SOURCE_DIR}/cmake/pe_marker.cpp
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/pe_marker.cpp
    COMMENT "Host tool pe_marker"
    VERBATIM)
  add_custom_target(veldor_pe_marker_tool DEPENDS ${VELDOR_PE_MARKER})
endif()
