# romflash.exe under Wine and the Linux romflash of the same width leave the
# same board state file, byte for byte: the same capsule's update on a fresh
# board, then a reboot of it. Every section is written field by field in
# little-endian order, so the compilers' layouts never show in the file.
if(NOT EXISTS "${LINUX_ROMFLASH}")
  # ctest marks the test skipped by this line (a script cannot choose its exit code before CMake 3.29).
  message("SKIPPED: ${LINUX_ROMFLASH} is missing: build the Linux preset of this width first (make does)")
  return()
endif()
set(dir ${WORK}/state_bytes)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})

function(both)
  execute_process(COMMAND ${LINUX_ROMFLASH} --state ${dir}/linux.state ${ARGN} RESULT_VARIABLE linux_rc ERROR_VARIABLE linux_err
                  OUTPUT_QUIET)
  execute_process(COMMAND ${WINE} ${ROMFLASH} --state ${dir}/windows.state ${ARGN} RESULT_VARIABLE windows_rc
                  ERROR_VARIABLE windows_err OUTPUT_QUIET)
  if(NOT linux_rc EQUAL 0 OR NOT windows_rc EQUAL 0)
    message(FATAL_ERROR "romflash ${ARGN}: Linux exit ${linux_rc} ${linux_err}, Wine exit ${windows_rc} ${windows_err}")
  endif()
  file(SHA256 ${dir}/linux.state linux)
  file(SHA256 ${dir}/windows.state windows)
  if(NOT linux STREQUAL windows)
    message(FATAL_ERROR "after ${ARGN} the state files differ: Linux ${linux}, Wine ${windows}")
  endif()
endfunction()

execute_process(COMMAND ${LINUX_ROMFLASH} make-capsule ${dir}/c.cap --changed-blocks 3 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make-capsule: exit ${rc}")
endif()
both(update ${dir}/c.cap)
both(reboot)
file(REMOVE_RECURSE ${dir})
