# cmake -DLINUX_TUNECTL=... -DWINE=wine -DWINDOWS_TUNECTL=.../tunectl.exe -DWORK=dir -P compare_tunectl.cmake
# The Windows build under Wine against the Linux build, on the same simulated board: the simulated
# KESMO.dll binds the plug-in's clock and firmware-table lookup to the board (see
# sim/driver/os_imports_windows.cpp), so every item must answer alike.
#   - `--json list` on the default board and on a sample of profiles: the same items in the same
#     registration order, with the same descriptor, status, value and physical value;
#   - `--json --stats` of a get and a set of one item of every group: the same answer, device
#     counters and board time;
#   - `--json sensors`; `save` and `apply` with `--state`: the same documents and state files.
#
# What stays the system's under Wine, and so is left out:
#   - the CPUID instruction describes the machine the tests run on: "Performance Core Ratio"
#     (0x03060013) and "Efficient Core Ratio" (0x03060015) are hidden when its leaf 6 reports no
#     turbo. Their flags word is not compared, and `save` (which leaves hidden items out) is
#     compared without them.
#   - counters of what the board never sees under Wine: the trace (OutputDebugStringA goes to
#     Wine's debug channel), CPUID, and the locked exchange on the global lock's word (an
#     instruction, not a call); and the host CPU time (another process, another clock).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/wine_run.cmake)
set(cpuid_dependent_ids 0x03060013 0x03060015)
set(profiles default k900b-locked k900b-no-smbus k900b-no-chassis-fans)

if(NOT EXISTS "${LINUX_TUNECTL}")
  # ctest marks the test skipped by this line (a script cannot choose its exit code before CMake 3.29).
  message("SKIPPED: ${LINUX_TUNECTL} is missing: build the linux-i686 preset first (make does)")
  return()
endif()
# Each side runs in a folder of its own, so that the same relative file names serve both.
set(work ${WORK}/compare_tunectl)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/linux ${work}/windows)
set(failures "")

# Runs tunectl ARGN on both sides: linux and windows in the caller; the exit status must be
# the same (0 or 1: an item's failure) on both.
function(both)
  execute_process(COMMAND ${LINUX_TUNECTL} ${ARGN} WORKING_DIRECTORY ${work}/linux
                  OUTPUT_VARIABLE l RESULT_VARIABLE l_rc ERROR_VARIABLE l_err)
  wine_run(w_rc w w_err WORKING_DIRECTORY ${work}/windows COMMAND ${WINDOWS_TUNECTL} ${ARGN})
  if(l_rc GREATER 1 OR NOT w_rc MATCHES "^[01]$")
    message(FATAL_ERROR "tunectl ${ARGN}: Linux exit ${l_rc}, Wine exit ${w_rc}\n${l_err}\n${w_err}")
  endif()
  if(NOT l_rc EQUAL w_rc)
    string(APPEND failures "  tunectl ${ARGN}: Linux exit ${l_rc}, Wine exit ${w_rc}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
  set(linux "${l}" PARENT_SCOPE)
  set(windows "${w}" PARENT_SCOPE)
endfunction()

# Compares two JSON arrays of items element by element, every key but the flags of the CPUID pair;
# an item that differs is compared key by key to say where.
function(compare_items what l w)
  string(JSON n_l LENGTH "${l}")
  string(JSON n_w LENGTH "${w}")
  if(NOT n_l EQUAL n_w OR n_l EQUAL 0)
    string(APPEND failures "  ${what}: ${n_l} items on Linux, ${n_w} under Wine\n")
    set(failures "${failures}" PARENT_SCOPE)
    return()
  endif()
  math(EXPR last "${n_l} - 1")
  foreach(i RANGE ${last})
    string(JSON item_l GET "${l}" ${i})
    string(JSON item_w GET "${w}" ${i})
    if(item_l STREQUAL item_w)
      continue()
    endif()
    string(JSON id GET "${item_l}" id)
    if(id IN_LIST cpuid_dependent_ids)
      string(JSON item_l ERROR_VARIABLE none REMOVE "${item_l}" flags)
      string(JSON item_w ERROR_VARIABLE none REMOVE "${item_w}" flags)
      if(item_l STREQUAL item_w)
        continue()
      endif()
    endif()
    string(JSON keys_l LENGTH "${item_l}")
    string(JSON keys_w LENGTH "${item_w}")
    if(NOT keys_l EQUAL keys_w)
      string(APPEND failures "  ${what} item ${i} (${id}): ${keys_l} keys on Linux, ${keys_w} under Wine\n")
      continue()
    endif()
    math(EXPR last_key "${keys_l} - 1")
    foreach(k RANGE ${last_key})
      string(JSON key MEMBER "${item_l}" ${k})
      string(JSON key_w MEMBER "${item_w}" ${k})
      if(NOT key STREQUAL key_w)
        string(APPEND failures "  ${what} item ${i} (${id}): key ${k} is ${key} on Linux, ${key_w} under Wine\n")
        continue()
      endif()
      string(JSON value_l GET "${item_l}" ${key})
      string(JSON value_w GET "${item_w}" ${key})
      if(NOT value_l STREQUAL value_w)
        string(APPEND failures "  ${what} item ${i} (${id}) ${key}: ${value_l} on Linux, ${value_w} under Wine\n")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# A tunectl JSON document without what differs under Wine by nature: the host CPU time and the
# counters of the trace, CPUID and the lock word's exchange (one key a line; commas dropped, as
# the last counter of a part may be one of them on one side only).
function(without_os_services out text)
  string(REGEX REPLACE "\n *\"(cpuTimeUs|trace_line|cpuid|lock)\": [0-9]+,?" "" text "${text}")
  string(REPLACE ",\n" "\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(compare_documents what)
  without_os_services(l "${linux}")
  without_os_services(w "${windows}")
  if(NOT l STREQUAL w)
    string(APPEND failures "  ${what}:\n--- Linux\n${l}\n--- Wine\n${w}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

function(compare_files what name)
  file(SHA256 ${work}/linux/${name} l)
  file(SHA256 ${work}/windows/${name} w)
  if(NOT l STREQUAL w)
    string(APPEND failures "  ${what}: ${name} differs\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

# Every item on the default board and on the sample of profiles.
foreach(profile ${profiles})
  set(board_args "")
  if(NOT profile STREQUAL default)
    set(board_args --board ${profile})
  endif()
  both(${board_args} --json list)
  compare_items("list on ${profile}" "${linux}" "${windows}")
  if(profile STREQUAL default)
    set(default_list "${linux}")
    string(JSON n_items LENGTH "${linux}")
  endif()
endforeach()

# A get and a set of one item of every group: the first that answers with success and is
# writable, set to the value it holds (the whole write path, and the same value for both sides).
set(groups "")
math(EXPR last "${n_items} - 1")
foreach(i RANGE ${last})
  string(JSON id GET "${default_list}" ${i} id)
  string(JSON flags GET "${default_list}" ${i} flags)
  string(JSON status GET "${default_list}" ${i} status)
  string(JSON value GET "${default_list}" ${i} value)
  string(SUBSTRING "${id}" 0 4 group)
  math(EXPR read_only "${flags} & 0x20000000")
  if(status EQUAL 1 AND read_only EQUAL 0 AND NOT group IN_LIST groups)
    list(APPEND groups ${group})
    both(--json --stats get ${id})
    compare_documents("--stats get ${id}")
    both(--json --stats set ${id} ${value})
    compare_documents("--stats set ${id} ${value}")
  endif()
endforeach()
list(LENGTH groups n_groups)
if(n_groups LESS 10)
  string(APPEND failures "  only ${n_groups} groups with a writable item (${groups})\n")
endif()

both(--json sensors)
compare_documents("sensors")

# A profile applied through the mailbox, a fan header and the VRM (under the global lock), kept
# in a state file; then every writable item saved.
foreach(side linux windows)
  file(WRITE ${work}/${side}/profile.json [=[
{"items": [{"id": "0x03010011", "value": 6100}, {"id": "0x04070010", "value": 1}, {"id": "0x0E080020", "value": 5}]}
]=])
endforeach()
both(--state board.state --json apply profile.json)
compare_documents("apply")
compare_files("apply" board.state)
both(--state board.state save saved.json)
foreach(side linux windows)
  file(READ ${work}/${side}/saved.json doc)
  string(JSON n LENGTH "${doc}" items)
  set(kept "[]")
  set(k 0)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    string(JSON item GET "${doc}" items ${i})
    string(JSON id GET "${item}" id)
    if(NOT id IN_LIST cpuid_dependent_ids)
      string(JSON kept SET "${kept}" ${k} "${item}")
      math(EXPR k "${k} + 1")
    endif()
  endforeach()
  set(saved_${side} "${kept}")
endforeach()
compare_items("save" "${saved_linux}" "${saved_windows}")
compare_files("save" board.state)

if(failures)
  message(FATAL_ERROR "tunectl differs between Linux and Wine:\n${failures}")
endif()
file(REMOVE_RECURSE ${work})
message(STATUS "${n_items} items alike on Linux and under Wine on ${profiles} boards; --stats of a get and a set in "
               "${n_groups} groups (${groups}), sensors, apply, save and the state file alike")
