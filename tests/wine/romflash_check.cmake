# romflash.exe under Wine: make a capsule from the board's image, then check it;
# the module must accept it and leave the validation run's block total.
set(capsule ${WORK}/wine_check.cap)
file(REMOVE ${capsule})
execute_process(COMMAND ${WINE} ${ROMFLASH} make-capsule ${capsule} --changed-blocks 3
                RESULT_VARIABLE made OUTPUT_QUIET ERROR_VARIABLE made_err)
if(NOT made EQUAL 0 OR NOT EXISTS ${capsule})
  message(FATAL_ERROR "make-capsule failed (${made}): ${made_err}")
endif()
execute_process(COMMAND ${WINE} ${ROMFLASH} --json check ${capsule}
                RESULT_VARIABLE checked OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "check failed (${checked}): ${out} ${err}")
endif()
string(JSON code GET "${out}" code)
string(JSON blocks GET "${out}" blockCount)
string(JSON text GET "${out}" message)
if(NOT code EQUAL 0 OR NOT blocks EQUAL 4053 OR NOT text STREQUAL "Image validation sucessfully completed. ")
  message(FATAL_ERROR "unexpected answer: ${out}")
endif()
file(REMOVE ${capsule})
