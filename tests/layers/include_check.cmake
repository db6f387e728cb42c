# Reads the #include lines of every source of the deliverables under ROOT and fails on an include
# that points up a layer, into the update module from the plug-in's layers (or back), into sim/
# or host/, or at a header that is not one of ours.
#   cmake -DROOT=<source dir> -P include_check.cmake
#
# Layers, each using only those below it, one folder each (a path's first folder in this list
# decides; items/bios/ is listed before items/):
#   1 platform/     OS seams and the trace
#   2 hw/           driver header and hardware services
#   3 firmware/     ACPI tables, BIOS variable service, global lock
#   4 model/        the item model: item types, base classes, arena, item-table rows
#   5 items/bios/   BIOS-setting item classes
#   6 items/        the item groups and their tables, and the one chain list
#   7 plugin/       chain runner, entry points, library entry
#   flash/ (the update module) uses layers 1 to 3 and itself; nothing else uses it.
cmake_policy(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "give -DROOT=<source dir>")
endif()

set(layer_folders
  platform 1
  hw 2
  firmware 3
  model 4
  items/bios 5
  items 6
  plugin 7
  flash flash)

# The top folders of the deliverables, from that list.
set(deliverable_folders "")
set(folders ${layer_folders})
while(folders)
  list(POP_FRONT folders folder layer)
  string(REGEX MATCH "^[^/]*" top "${folder}")
  list(APPEND deliverable_folders ${top})
endwhile()
list(REMOVE_DUPLICATES deliverable_folders)

# The layer of a path relative to ROOT, or "" when it is no deliverable's.
function(layer_of path out)
  set(folders ${layer_folders})
  while(folders)
    list(POP_FRONT folders folder layer)
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${folder}/")
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Whether code of layer `from` may include a header of layer `to`.
function(may_include from to out)
  if(from STREQUAL "flash")
    if(to STREQUAL "flash" OR to LESS_EQUAL 3)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  elseif(NOT to STREQUAL "flash" AND to LESS_EQUAL from)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

set(globs ${deliverable_folders})
list(TRANSFORM globs PREPEND "${ROOT}/")
list(TRANSFORM globs APPEND "/*")
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${globs})
list(FILTER sources INCLUDE REGEX "\\.(h|cpp)$")
list(SORT sources)

set(faults 0)
set(checked 0)
foreach(source ${sources})
  layer_of(${source} from)
  file(STRINGS ${ROOT}/${source} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(quoted ${CMAKE_MATCH_1})
    set(header ${CMAKE_MATCH_2})
    string(REGEX MATCH "^[^/]*" folder "${header}")
    if(quoted STREQUAL "<" AND NOT folder IN_LIST deliverable_folders AND NOT folder MATCHES "^(sim|host)$")
      continue()  # a system or standard header
    endif()
    math(EXPR checked "${checked} + 1")
    set(fault "")
    if(folder MATCHES "^(sim|host)$")
      set(fault "the simulated board and the tools are never included by a deliverable")
    elseif(NOT EXISTS ${ROOT}/${header} OR header MATCHES "(^|/)\\.\\.(/|$)")
      set(fault "not a header of the deliverables' folders (written from the source root)")
    else()
      layer_of(${header} to)
      if(to STREQUAL "")
        set(fault "not a header of the deliverables' folders (written from the source root)")
      else()
        may_include(${from} ${to} allowed)
        if(NOT allowed)
          set(fault "layer ${to} included from layer ${from}")
        endif()
      endif()
    endif()
    if(fault)
      message("${source}:${number}: includes ${header}: ${fault}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no include lines found under ${ROOT}")
endif()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layers")
endif()
message("${checked} includes of ${ROOT} keep to the layers")
