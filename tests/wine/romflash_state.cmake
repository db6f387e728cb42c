# romflash.exe under Wine keeps a board state as the Linux build does: saved
# whole beside its name with nothing left over but the copy of the board's
# records, which puts them back after a cut update; a damaged state refused
# and left as it is, a folder refused as a capsule.
include(${CMAKE_CURRENT_LIST_DIR}/wine_run.cmake)
set(dir ${WORK}/wine_state)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
set(state ${dir}/board.state)

function(run expected_exit)
  wine_run(rc out err COMMAND ${ROMFLASH} ${ARGN})
  if(NOT rc EQUAL expected_exit)
    message(FATAL_ERROR "romflash ${ARGN}: exit ${rc}, expected ${expected_exit}\n${out}\n${err}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Windows path form for the state, as a person under Windows types it.
string(REPLACE "/" "\\" windows_state "Z:${state}")
run(0 --state ${windows_state} make-capsule ${dir}/c.cap --changed-blocks 2)
run(0 --state ${state} update ${dir}/c.cap)
file(GLOB left ${dir}/board.state.*)
list(REMOVE_ITEM left ${dir}/board.state.backup)
if(left)
  message(FATAL_ERROR "left beside the state: ${left}")
endif()
if(NOT EXISTS ${dir}/board.state.backup)
  message(FATAL_ERROR "no copy of the board's records beside the state")
endif()
# On a fresh board the power goes right after this capsule's erase of the record store's first
# block; the next update puts the records back from the copy.
file(REMOVE ${state} ${dir}/board.state.backup)
run(1 --state ${state} --fault power_cut:110:1 update ${dir}/c.cap)
run(0 --json --state ${windows_state} update ${dir}/c.cap)
if(NOT err MATCHES "the record store is damaged and lost the 2 board records" OR NOT err MATCHES "are back in the record store")
  message(FATAL_ERROR "the records were not put back: ${err}")
endif()

# The start of a state file, cut short after its magic and a few bytes.
file(WRITE ${dir}/cut.state "VELDSIM4cut-off-here")
file(SHA256 ${dir}/cut.state before)
run(2 --state ${dir}/cut.state precheck 2)
if(NOT err MATCHES "damaged or cut short")
  message(FATAL_ERROR "no reason given: ${err}")
endif()
file(SHA256 ${dir}/cut.state after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "a refused state was changed")
endif()

run(2 check ${dir})
if(NOT err MATCHES "is a directory")
  message(FATAL_ERROR "a folder as capsule: ${err}")
endif()
file(REMOVE_RECURSE ${dir})
