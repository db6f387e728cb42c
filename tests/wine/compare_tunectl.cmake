# cmake -DLINUX_TUNECTL=... -DWINE=wine -DWINDOWS_TUNECTL=.../tunectl.exe -P compare_tunectl.cmake
# `tunectl --json list` on the default board: the Windows build under Wine
# must show the same items, in the same registration order, with the same
# descriptors and answers as the Linux build. Then `tunectl --json --stats get`
# of the base clock: loading the plug-in and the mailbox read must cost the
# board the same device accesses.
#
# What Wine answers differently from our Linux layer, and so is compared only
# where it cannot show: under Wine the OS services are Wine's own. Its Sleep
# and GetTickCount are real time, the CPUID instruction describes the machine
# the tests run on, OutputDebugStringA goes to Wine's debug channel (tunectl
# --trace shows nothing), and GetSystemFirmwareTable exists but answers 0 for
# the 'ACPI' provider, where the simulated OS copies the board's tables.
# Items whose answers come from those services are listed in os_dependent_ids
# below: their descriptors are still compared, their status and value not.
#   Items that answer under the ACPI global lock (the fan drive modes, every
#   monitor reading, the VRM settings items of group 0x0E but its header): the
#   plug-in learns the lock's FACS and PM1a event block from the FADT that
#   GetSystemFirmwareTable returns. Under Wine there is no FADT, the lock is
#   never granted and these items leave no answer (-1).
#   "PPT Value[W]" (0x0B060082): package power from the energy counter over the
#   one-second Sleep of its first reading; under Wine that second passes on the
#   real clock while the simulated counter follows the board's virtual one.
#
# Items whose descriptor depends on CPUID are listed in cpuid_dependent_ids:
# everything is compared but their flags word.
#   "Performance Core Ratio" (0x03060013), "Efficient Core Ratio" (0x03060015):
#   hidden when CPUID leaf 6 reports no turbo, which under Wine is the answer of
#   the machine the tests run on.
cmake_minimum_required(VERSION 3.25)
set(os_dependent_ids
  0x0B060082
  0x04060018 0x04070078 0x04070068 0x04070058 0x04070038 0x04070048
  0x06030012 0x06030015 0x06030020 0x06030021
  0x06040013 0x06040050 0x06040051 0x06040059 0x0604005D 0x0604005E 0x0604005F
  0x06020011 0x06020080 0x06020081 0x06020082 0x06020083 0x06020091
  0x0E080020 0x0E080021 0x0E070022 0x0E010025 0x0E080024 0x0E080026
  0x0E08002A 0x0E08002B 0x0E070072 0x0E010075 0x0E08002C)
set(cpuid_dependent_ids 0x03060013 0x03060015)
#
# Counters of the OS services the simulated board serves on Linux only, left
# out of the --stats comparison: under Wine Sleep, GetTickCount, CPUID,
# OutputDebugStringA and the locked exchange on the global lock's word are
# Wine's or the processor's, the board never sees them. For the same
# reason the board time is not compared (on Linux it holds every Sleep and
# tick query), nor the host CPU time (another process, another clock).
set(os_service_counters sleep sleep_ms lock tick_query trace_line cpuid)

if(NOT EXISTS "${LINUX_TUNECTL}")
  message("${LINUX_TUNECTL} is missing: build the linux-i686 preset first (make does)")
  cmake_language(EXIT 77)
endif()
get_filename_component(bin ${WINDOWS_TUNECTL} DIRECTORY)
execute_process(COMMAND ${LINUX_TUNECTL} --json list OUTPUT_VARIABLE linux RESULT_VARIABLE linux_rc)
execute_process(COMMAND ${WINE} tunectl.exe --json list WORKING_DIRECTORY ${bin}
                OUTPUT_VARIABLE windows RESULT_VARIABLE windows_rc ERROR_VARIABLE windows_err)
if(NOT linux_rc EQUAL 0 OR NOT windows_rc EQUAL 0)
  message(FATAL_ERROR "tunectl failed: Linux exit ${linux_rc}, Wine exit ${windows_rc} ${windows_err}")
endif()
# The Windows build writes text-mode line ends.
string(REPLACE "\r\n" "\n" windows "${windows}")

string(JSON n_linux LENGTH "${linux}")
string(JSON n_windows LENGTH "${windows}")
if(NOT n_linux EQUAL n_windows)
  message(FATAL_ERROR "Linux lists ${n_linux} items, Wine ${n_windows}")
endif()
if(n_linux EQUAL 0)
  message(FATAL_ERROR "no items listed")
endif()

set(failures "")
math(EXPR last "${n_linux} - 1")
foreach(i RANGE ${last})
  string(JSON id GET "${linux}" ${i} id)
  string(JSON keys_linux LENGTH "${linux}" ${i})
  string(JSON keys_windows LENGTH "${windows}" ${i})
  if(NOT keys_linux EQUAL keys_windows)
    string(APPEND failures "  item ${i} (${id}): ${keys_linux} keys on Linux, ${keys_windows} under Wine\n")
    continue()
  endif()
  math(EXPR last_key "${keys_linux} - 1")
  foreach(k RANGE ${last_key})
    string(JSON key MEMBER "${linux}" ${i} ${k})
    string(JSON key_windows MEMBER "${windows}" ${i} ${k})
    if(NOT key STREQUAL key_windows)
      string(APPEND failures "  item ${i} (${id}): key ${k} is ${key} on Linux, ${key_windows} under Wine\n")
      continue()
    endif()
    if((key STREQUAL "status" OR key STREQUAL "value" OR key STREQUAL "physical") AND id IN_LIST os_dependent_ids)
      continue()
    endif()
    if(key STREQUAL "flags" AND id IN_LIST cpuid_dependent_ids)
      continue()
    endif()
    string(JSON type_l TYPE "${linux}" ${i} ${key})
    string(JSON type_w TYPE "${windows}" ${i} ${key})
    string(JSON value_l GET "${linux}" ${i} ${key})
    string(JSON value_w GET "${windows}" ${i} ${key})
    if(NOT type_l STREQUAL type_w OR NOT value_l STREQUAL value_w)
      string(APPEND failures "  item ${i} (${id}) ${key}: ${type_l} ${value_l} on Linux, ${type_w} ${value_w} under Wine\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "tunectl --json list differs:\n${failures}")
endif()

# What loading and one mailbox read cost: the same device accesses.
set(stats_args --json --stats get 0x03010011)
execute_process(COMMAND ${LINUX_TUNECTL} ${stats_args} OUTPUT_VARIABLE linux RESULT_VARIABLE linux_rc)
execute_process(COMMAND ${WINE} tunectl.exe ${stats_args} WORKING_DIRECTORY ${bin}
                OUTPUT_VARIABLE windows RESULT_VARIABLE windows_rc ERROR_VARIABLE windows_err)
if(NOT linux_rc EQUAL 0 OR NOT windows_rc EQUAL 0)
  message(FATAL_ERROR "tunectl ${stats_args} failed: Linux exit ${linux_rc}, Wine exit ${windows_rc} ${windows_err}")
endif()
string(REPLACE "\r\n" "\n" windows "${windows}")
# The names of the counters that moved in one part, on either side, but the OS services'.
function(moved_counters out part)
  set(names "")
  foreach(doc linux windows)
    string(JSON n LENGTH "${${doc}}" stats ${part} counters)
    if(n EQUAL 0)
      continue()
    endif()
    math(EXPR last "${n} - 1")
    foreach(k RANGE ${last})
      string(JSON name MEMBER "${${doc}}" stats ${part} counters ${k})
      if(NOT name IN_LIST os_service_counters AND NOT name IN_LIST names)
        list(APPEND names ${name})
      endif()
    endforeach()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
foreach(part load command)
  moved_counters(names ${part})
  if(NOT names)
    string(APPEND failures "  --stats ${part}: no device access counted\n")
  endif()
  foreach(name ${names})
    string(JSON value_l ERROR_VARIABLE missing GET "${linux}" stats ${part} counters ${name})
    if(missing)
      set(value_l 0)
    endif()
    string(JSON value_w ERROR_VARIABLE missing GET "${windows}" stats ${part} counters ${name})
    if(missing)
      set(value_w 0)
    endif()
    if(NOT value_l EQUAL value_w)
      string(APPEND failures "  --stats ${part} ${name}: ${value_l} on Linux, ${value_w} under Wine\n")
    endif()
  endforeach()
  list(LENGTH names n_counters)
  list(APPEND compared "${part} ${n_counters}")
endforeach()
if(failures)
  message(FATAL_ERROR "tunectl ${stats_args} differs:\n${failures}")
endif()
message(STATUS "${n_linux} items alike on Linux and under Wine; the counters of --stats alike (${compared})")
