# cmake -DLINUX_ROMFLASH=... -DWINE=wine -DROMFLASH=.../romflash.exe -DWORK=dir -P romflash_compare.cmake
# romflash.exe under Wine against the Linux romflash, each with a state file of its own: the same
# capsule made from the board's image, and an update of it that leaves the same answer, the same
# state file and the same copy of the board's records, byte for byte. The files are compared
# whole, whatever the state file's format holds.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/wine_run.cmake)
if(NOT EXISTS "${LINUX_ROMFLASH}")
  # ctest marks the test skipped by this line (a script cannot choose its exit code before CMake 3.29).
  message("SKIPPED: ${LINUX_ROMFLASH} is missing: build the linux-i686 preset first (make does)")
  return()
endif()
set(work ${WORK}/romflash_compare)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/linux ${work}/windows)

function(both)
  execute_process(COMMAND ${LINUX_ROMFLASH} ${ARGN} WORKING_DIRECTORY ${work}/linux
                  OUTPUT_VARIABLE l RESULT_VARIABLE l_rc ERROR_VARIABLE l_err)
  wine_run(w_rc w w_err WORKING_DIRECTORY ${work}/windows COMMAND ${ROMFLASH} ${ARGN})
  if(NOT l_rc EQUAL 0 OR NOT w_rc EQUAL 0)
    message(FATAL_ERROR "romflash ${ARGN}: Linux exit ${l_rc}, Wine exit ${w_rc}\n${l_err}\n${w_err}")
  endif()
  if(NOT l STREQUAL w)
    message(FATAL_ERROR "romflash ${ARGN} answers differently:\n--- Linux\n${l}\n--- Wine\n${w}")
  endif()
endfunction()

function(same_file name)
  file(SHA256 ${work}/linux/${name} l)
  file(SHA256 ${work}/windows/${name} w)
  if(NOT l STREQUAL w)
    message(FATAL_ERROR "${name} differs between Linux and Wine")
  endif()
endfunction()

both(--state board.state make-capsule update.cap --changed-blocks 2 --seed 7)
same_file(update.cap)
same_file(board.state)
both(--state board.state --json update update.cap)
same_file(board.state)
same_file(board.state.backup)
# The next run starts from the updated flash: a check of the same capsule now finds nothing to write.
both(--state board.state --json check update.cap)
same_file(board.state)
file(REMOVE_RECURSE ${work})
