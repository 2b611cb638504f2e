# The headless program under Wine on a sample practice laid on the Wine machine by
# make-sample-practice.exe (drive C: and the registry): a first run with --database on the practice
# moved to a folder with an accent in its name, then the base moved back and a run through the
# installation's discovery that finds nothing left to do; every letter placed, none lost, no lock
# file left.
#   cmake -DWINE=... -DPROGRAM=... -DSAMPLE=... -DWORK=folder -P HeadlessRun.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/answers.txt" "click BtExecuter\n")
execute_process(COMMAND ${WINE} winepath -w "${WORK}" OUTPUT_VARIABLE work_windows
                OUTPUT_STRIP_TRAILING_WHITESPACE TIMEOUT 60)
if(work_windows STREQUAL "")
  message(FATAL_ERROR "winepath gave no Windows path for ${WORK}")
endif()
set(manifest "${work_windows}\\manifest.tsv")

# Wine hands the program its arguments in the Unix locale's character set.
function(run_checked what expected_status)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${WINE} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE status TIMEOUT 200)
  if(NOT status STREQUAL "${expected_status}")
    message(FATAL_ERROR "${what}: status ${status}, not ${expected_status}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect text)
  string(FIND "${out}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected «${text}» in:\n${out}")
  endif()
endfunction()

# Whatever an earlier run or the demo left on the Wine machine's drive C: goes first.
execute_process(COMMAND ${WINE} winepath -u "C:\\Quorvane" OUTPUT_VARIABLE quorvane
                OUTPUT_STRIP_TRAILING_WHITESPACE TIMEOUT 60)
if(quorvane STREQUAL "")
  message(FATAL_ERROR "winepath gave no folder for C:\\Quorvane")
endif()
file(REMOVE_RECURSE "${quorvane}")

run_checked("make-sample-practice" 0 ${SAMPLE} --letters 200 --patients 21 --seed 7
            --manifest "${manifest}")
# Every file of the database folder and its bytes, to compare the practice after the undo.
function(tree_of folder result)
  file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*")
  list(SORT entries)
  set(tree "")
  foreach(entry IN LISTS entries)
    file(SHA256 "${folder}/${entry}" hash)
    string(APPEND tree "${entry} ${hash}\n")
  endforeach()
  set(${result} "${tree}" PARENT_SCOPE)
endfunction()
tree_of("${quorvane}/Base" tree_before_run)
set(accented "${quorvane}/Cabinet Médical")
file(MAKE_DIRECTORY "${accented}")
file(RENAME "${quorvane}/Base" "${accented}/Base")
run_checked("the run on the accented folder" 0 ${PROGRAM} --headless --database
            "C:\\Quorvane\\Cabinet Médical\\Base" --answers "${work_windows}\\answers.txt")
expect("\"LSource\":\"C:\\\\Quorvane\\\\Cabinet Médical\\\\Base\\\\\"")
expect("La modification des courriers est terminée")
expect("{\"event\":\"exit\",\"code\":0}")
if(EXISTS "${accented}/Base/Classement.verrou")
  message(FATAL_ERROR "the run left its lock file behind")
endif()
string(REGEX MATCH "\"event\":\"journal\",\"path\":\"([^\"]+)\"" journal_event "${out}")
string(REPLACE "\\\\" "\\" first_journal "${CMAKE_MATCH_1}")
if(first_journal STREQUAL "")
  message(FATAL_ERROR "the run named no journal:\n${out}")
endif()
file(RENAME "${accented}/Base" "${quorvane}/Base")
run_checked("the check" 0 ${SAMPLE} --check "${manifest}")
expect("encore à classer : 0")
expect("perdus : 0")
expect("endommagés : 0")
file(GLOB patient_folders LIST_DIRECTORIES true "${quorvane}/Base/Letters/*")
list(LENGTH patient_folders count)
if(count LESS 20)
  message(FATAL_ERROR "only ${count} entries in Letters after the run: the letters were not filed")
endif()

# A second run, through the installation's discovery, finds every letter in its place.
run_checked("the second run" 0 ${PROGRAM} --headless --answers "${work_windows}\\answers.txt")
expect("\"LSource\":\"C:\\\\Quorvane\\\\Base\\\\\"")
expect("{\"event\":\"exit\",\"code\":0}")
if(EXISTS "${quorvane}/Base/Classement.verrou")
  message(FATAL_ERROR "the run left its lock file behind")
endif()
run_checked("the check after the second run" 0 ${SAMPLE} --check "${manifest}")
expect("perdus : 0")

# The first run undone from its journal, on the folder it ran on: the practice as it was before.
file(RENAME "${quorvane}/Base" "${accented}/Base")
run_checked("the undo" 0 ${PROGRAM} --undo "${first_journal}")
expect("{\"event\":\"exit\",\"code\":0}")
file(RENAME "${accented}/Base" "${quorvane}/Base")
tree_of("${quorvane}/Base" tree_after_undo)
if(NOT tree_after_undo STREQUAL tree_before_run)
  message(FATAL_ERROR "after the undo the database folder is not as before the run:\n${tree_after_undo}\n--- before:\n${tree_before_run}")
endif()
