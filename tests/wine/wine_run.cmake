# wine_run(RC OUT ERR [WORKING_DIRECTORY dir] COMMAND args...): runs a Windows program under Wine with
# its output through files (CR LF made LF). The helper processes Wine starts inherit the program's
# pipes and hold them open for seconds after it has ended; files end with the program.
function(wine_run rc_var out_var err_var)
  cmake_parse_arguments(PARSE_ARGV 3 run "" "WORKING_DIRECTORY" "COMMAND")
  if(NOT run_WORKING_DIRECTORY)
    set(run_WORKING_DIRECTORY .)
  endif()
  string(RANDOM LENGTH 12 tag)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/wine-run-${tag})
  execute_process(COMMAND ${WINE} ${run_COMMAND} WORKING_DIRECTORY ${run_WORKING_DIRECTORY}
                  OUTPUT_FILE ${base}.out ERROR_FILE ${base}.err RESULT_VARIABLE rc)
  file(READ ${base}.out out)
  file(READ ${base}.err err)
  file(REMOVE ${base}.out ${base}.err)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()
