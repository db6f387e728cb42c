# cmake -DTOOL=pe_marker -DPLAIN=<dll before the marker> -DMARKED=<dll after it>
#       "-DMARKER=<text>" -DWORK=<scratch dir> -P marker_check.cmake
# (the text between "<" and ">", so that a trailing blank survives the command line)
# The marker step changed exactly the marker bytes at 0x50, which stood in the
# DOS stub's text, and the header checksum; it refuses what it cannot do
# without touching the file, and running it again changes nothing.
cmake_minimum_required(VERSION 3.25)
set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

function(hex_range file offset length out)
  if(length LESS_EQUAL 0)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  file(READ ${file} bytes OFFSET ${offset} LIMIT ${length} HEX)
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

function(le32 file offset out)
  hex_range(${file} ${offset} 4 h)
  string(SUBSTRING "${h}" 6 2 b3)
  string(SUBSTRING "${h}" 4 2 b2)
  string(SUBSTRING "${h}" 2 2 b1)
  string(SUBSTRING "${h}" 0 2 b0)
  math(EXPR v "0x${b3}${b2}${b1}${b0}" OUTPUT_FORMAT DECIMAL)
  set(${out} ${v} PARENT_SCOPE)
endfunction()

string(REGEX REPLACE "^<(.*)>$" "\\1" MARKER "${MARKER}")
string(LENGTH "${MARKER}" n)
string(HEX "${MARKER}" marker_hex)
file(SIZE ${PLAIN} plain_size)
file(SIZE ${MARKED} marked_size)
if(NOT plain_size EQUAL marked_size)
  fail("the marker step changed the file size (${plain_size} -> ${marked_size})")
endif()

# Before: the stub's text starts two bytes ahead of 0x50, and the marker fits in it.
string(HEX "This program cannot be run in DOS mode." stub_hex)
hex_range(${PLAIN} 78 39 stub)
if(NOT stub STREQUAL stub_hex)
  fail("unexpected DOS stub in the linked file: ${stub}")
endif()

# After: the marker at 0x50; everything else but the checksum as the linker wrote it.
hex_range(${MARKED} 80 ${n} text)
if(NOT text STREQUAL marker_hex)
  fail("marker at 0x50 is ${text}, expected ${marker_hex} (\"${MARKER}\")")
endif()
le32(${MARKED} 60 pe)
math(EXPR checksum_at "${pe} + 24 + 64")
math(EXPR after_marker "80 + ${n}")
math(EXPR after_checksum "${checksum_at} + 4")
foreach(range "0;80" "${after_marker};${checksum_at}" "${after_checksum};${marked_size}")
  list(GET range 0 from)
  list(GET range 1 to)
  math(EXPR length "${to} - ${from}")
  hex_range(${PLAIN} ${from} ${length} a)
  hex_range(${MARKED} ${from} ${length} b)
  if(NOT a STREQUAL b)
    fail("bytes ${from}..${to} changed")
  endif()
endforeach()
le32(${PLAIN} ${checksum_at} old_sum)
le32(${MARKED} ${checksum_at} new_sum)
if(old_sum EQUAL new_sum)
  fail("the header checksum was not recomputed (${old_sum})")
endif()

# Again: the same bytes.
file(COPY_FILE ${MARKED} ${WORK}/again.dll)
execute_process(COMMAND ${TOOL} ${WORK}/again.dll 0x50 "${MARKER}" RESULT_VARIABLE rc)
file(SHA256 ${WORK}/again.dll again_hash)
file(SHA256 ${MARKED} marked_hash)
if(NOT rc EQUAL 0 OR NOT again_hash STREQUAL marked_hash)
  fail("a second run changed the file (exit ${rc})")
endif()

# Refusals leave the file as it was.
string(REPEAT "M" 200 long)
file(WRITE ${WORK}/not_pe.dll "MZ but nothing else of a PE file, long enough to hold a DOS header ...")
foreach(case "${PLAIN};0x3C;${MARKER};inside the DOS header"
             "${PLAIN};0x50;${long};reaching the PE header"
             "${PLAIN};0x50;;empty text"
             "${WORK}/not_pe.dll;0x50;${MARKER};not a PE file")
  list(GET case 0 source)
  list(GET case 1 offset)
  list(GET case 2 marker)
  list(GET case 3 what)
  file(COPY_FILE ${source} ${WORK}/refused.dll)
  file(SHA256 ${WORK}/refused.dll before)
  execute_process(COMMAND ${TOOL} ${WORK}/refused.dll ${offset} "${marker}" RESULT_VARIABLE rc
                  ERROR_VARIABLE err)
  file(SHA256 ${WORK}/refused.dll after)
  if(rc EQUAL 0)
    fail("accepted a marker ${what}")
  endif()
  if(NOT before STREQUAL after)
    fail("changed the file while refusing a marker ${what}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "marker step:\n${failures}")
endif()
message(STATUS "marker \"${MARKER}\" at 0x50, checksum ${old_sum} -> ${new_sum}")
