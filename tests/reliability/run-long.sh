#!/bin/sh
# The long reliability runs, then one table of their figures.
#
#   tests/reliability/run-long.sh BUILD_DIR FUZZ_BUILD_DIR
#
# Sizes can be changed through the environment: KILLS, CRASH_LETTERS, CUTS, CUT_LETTERS, FAULTS,
# SILENT_LETTERS, SILENT_POINTS, TWO_RUN_TRIES, TWO_RUN_LETTERS, KEPT_TRIES, UNDO_KILLS, UNDO_LETTERS.
# Each harness prints a last line "figures: name=value ..."; the fuzz targets' executions come from
# libFuzzer's final statistics. Exits 1 when a letter was lost or damaged, something crashed or
# hung, or a harness found anything else wrong.
set -u
build=$1
fuzz_build=$2
logs=$build/reliability-logs
mkdir -p "$logs"
: "${KILLS:=250}" "${CRASH_LETTERS:=5000}" "${CUTS:=1500}" "${CUT_LETTERS:=500}" "${FAULTS:=1000}"
: "${SILENT_LETTERS:=500}" "${SILENT_POINTS:=8}" "${TWO_RUN_TRIES:=50}" "${TWO_RUN_LETTERS:=1000}" "${KEPT_TRIES:=2000}"
: "${UNDO_KILLS:=40}" "${UNDO_LETTERS:=1000}"
export QT_QPA_PLATFORM=offscreen
status=0

run() {  # name, command...: runs it, keeps its output, echoes its figures line
  name=$1
  shift
  echo "== $name: $*" >&2
  "$@" >"$logs/$name.log" 2>&1 || status=1
  tail -n 3 "$logs/$name.log" >&2
  grep '^figures:' "$logs/$name.log" | tail -n 1
}

figure() {  # line, key: the value, 0 when the line lacks it
  value=$(echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p")
  echo "${value:-0}"
}

crash=$(run crash "$build/tests/reliability/crash-harness" --program "$build/app/classement-courriers" \
  --letters "$CRASH_LETTERS" --patients 500 --kills "$KILLS" --seed 31)
power=$(run powercut "$build/tests/reliability/powercut-harness" --letters "$CUT_LETTERS" --patients 60 \
  --cuts "$CUTS" --moves both --seed 37)
power2=$(run powercut-two-disks "$build/tests/reliability/powercut-harness" --letters "$CUT_LETTERS" --patients 60 \
  --cuts "$CUTS" --moves copy --disks two --seed 43)
# The negative control: without the folder syncs the harness succeeds only if letters were lost.
control=$(run powercut-control "$build/tests/reliability/powercut-harness" --letters "$CUT_LETTERS" --patients 60 \
  --cuts "$CUTS" --moves copy --disks two --skip-folder-syncs --seed 43)
undo_kills=$(run crash-undo "$build/tests/reliability/crash-harness" --program "$build/app/classement-courriers" \
  --letters "$UNDO_LETTERS" --patients 120 --kills 0 --undo-kills "$UNDO_KILLS" --seed 47)
undo_cuts=$(run powercut-undo "$build/tests/reliability/powercut-harness" --letters "$CUT_LETTERS" --patients 60 \
  --cuts "$CUTS" --moves both --undo --seed 53)
faults=$(run faults "$build/tests/reliability/fault-harness" --letters 300 --patients 40 --faults "$FAULTS" --seed 41)
silent=$(run silent "$build/tests/reliability/silent-server-harness" --program "$build/app/classement-courriers" \
  --letters "$SILENT_LETTERS" --patients 60 --rows-points "$SILENT_POINTS")
two=$(run two-runs "$build/tests/reliability/two-runs-harness" --program "$build/app/classement-courriers" \
  --letters "$TWO_RUN_LETTERS" --patients 100 --tries "$TWO_RUN_TRIES" --moves both)
kept=$(run kept "$build/tests/reliability/kept-letters-harness" --tries "$KEPT_TRIES" --rows 24 --seed 43)
echo "== fault table and hostile names" >&2
"$build/tests/reliability/test_reliability" --gtest_brief=1 >"$logs/table.log" 2>&1 || status=1
"$build/tests/reliability/test_reliability_program" --gtest_brief=1 >"$logs/hostile.log" 2>&1 || status=1
tail -n 1 "$logs/table.log" "$logs/hostile.log" >&2
"$build/tests/reliability/test_reliability" --gtest_filter='Disk/*' >"$logs/table-cases.log" 2>&1
table_cases=$(grep -c '^\[       OK \]' "$logs/table-cases.log")

fuzz_rows=""
fuzz_failures=0
for target in $(ctest --test-dir "$fuzz_build" -N | sed -n 's/^ *Test *#[0-9]*: \(fuzz-.*\)$/\1/p'); do
  echo "== $target" >&2
  if ! ctest --test-dir "$fuzz_build" -R "^$target\$" -V >"$logs/$target.log" 2>&1; then
    fuzz_failures=$((fuzz_failures + 1))
    status=1
  fi
  runs=$(sed -n 's/.*stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$logs/$target.log" | tail -n 1)
  fuzz_rows="$fuzz_rows$(printf '| fuzz executions, %-23s | %12s |' "$target" "${runs:-0}")
"
done

lost=$(( $(figure "$undo_kills" lost) + $(figure "$undo_cuts" lost) + $(figure "$crash" lost) + $(figure "$power" lost) + $(figure "$power2" lost) + $(figure "$faults" lost) \
        + $(figure "$silent" lost) + $(figure "$two" lost) + $(figure "$kept" lost) + $(figure "$kept" linked_copies) ))
damaged=$(( $(figure "$undo_kills" damaged) + $(figure "$undo_cuts" damaged) + $(figure "$crash" damaged) + $(figure "$power" damaged) + $(figure "$power2" damaged) + $(figure "$faults" damaged) \
        + $(figure "$silent" damaged) + $(figure "$two" damaged) ))
crashes=$(( $(figure "$undo_kills" crashes) + $(figure "$undo_cuts" crashes) + $(figure "$crash" crashes) + $(figure "$power" crashes) + $(figure "$power2" crashes) + $(figure "$faults" crashes) + fuzz_failures ))
hangs=$(( $(figure "$crash" hangs) + $(figure "$undo_kills" hangs) ))
other=$(( $(figure "$crash" leftovers) + $(figure "$power" leftovers) + $(figure "$power2" leftovers) + $(figure "$faults" leftovers) \
        + $(figure "$crash" other_leftovers) + $(figure "$crash" unfinished) + $(figure "$power" unfinished) + $(figure "$power2" unfinished) + $(figure "$faults" unfinished) \
        + $(figure "$crash" error_messages) + $(figure "$power" error_messages) + $(figure "$power2" error_messages) + $(figure "$faults" wrong_messages) \
        + $(figure "$silent" unfinished) + $(figure "$silent" wrong_ends) \
        + $(figure "$two" unfinished) + $(figure "$two" wrong_ends) + $(figure "$two" leftovers) \
        + $(figure "$crash" unjournaled) + $(figure "$power" unjournaled) \
        + $(figure "$undo_kills" undo_differences) + $(figure "$undo_kills" other_leftovers) \
        + $(figure "$undo_cuts" differences) + $(figure "$undo_cuts" error_messages) ))
[ "$lost" -eq 0 ] && [ "$damaged" -eq 0 ] && [ "$crashes" -eq 0 ] && [ "$hangs" -eq 0 ] && [ "$other" -eq 0 ] || status=1

printf '\n| %-40s | %12s |\n' "Reliability (make reliability)" "figure"
printf '|%s|%s|\n' "------------------------------------------" "--------------"
printf '| %-40s | %12s |\n' "kill points tried (SIGKILL, $CRASH_LETTERS letters)" "$(figure "$crash" kill_points)"
printf '| %-40s | %12s |\n' "power cuts simulated ($CUT_LETTERS letters x2)" "$(figure "$power" power_cuts)"
printf '| %-40s | %12s |\n' "power cuts, two disks ($CUT_LETTERS letters)" "$(figure "$power2" power_cuts)"
printf '| %-40s | %12s |\n' "  letters moved after a cut, unjournaled" "$(figure "$power" moved_after_cut) / $(figure "$power" unjournaled)"
printf '| %-40s | %12s |\n' "undos killed, then run again ($UNDO_LETTERS)" "$(figure "$undo_kills" undo_points)"
printf '| %-40s | %12s |\n' "power cuts during undos ($CUT_LETTERS x2)" "$(figure "$undo_cuts" power_cuts)"
printf '| %-40s | %12s |\n' "  files not as before the run (must be 0)" "$(( $(figure "$undo_kills" undo_differences) + $(figure "$undo_cuts" differences) ))"
printf '| %-40s | %12s |\n' "  the same without folder syncs: lost" "$(( $(figure "$control" lost) + $(figure "$control" damaged) ))"
printf '| %-40s | %12s |\n' "faults injected (random, 300 letters)" "$(figure "$faults" faults_injected)"
printf '| %-40s | %12s |\n' "fault table cases" "$table_cases"
printf '| %-40s | %12s |\n' "silent SQL Server trials ($SILENT_LETTERS letters)" "$(figure "$silent" trials)"
printf '| %-40s | %12s |\n' "  longest run, query timeout $(figure "$silent" timeout_s) s (ms)" "$(figure "$silent" longest_ms)"
printf '| %-40s | %12s |\n' "two runs at once, one disk ($TWO_RUN_LETTERS letters)" "$(figure "$two" tries_same)"
printf '| %-40s | %12s |\n' "two runs at once, two disks" "$(figure "$two" tries_other)"
printf '| %-40s | %12s |\n' "  second run refused / both complete" "$(figure "$two" refused) / $(figure "$two" both_complete)"
printf '| %-40s | %12s |\n' "relocation tries (24 rows each)" "$(figure "$kept" tries)"
printf '| %-40s | %12s |\n' "  other file in the patient folder" "$(figure "$kept" differing)"
printf '| %-40s | %12s |\n' "  same bytes in the patient folder" "$(figure "$kept" same_bytes)"
printf '| %-40s | %12s |\n' "  letters saved during their copy" "$(figure "$kept" saved_during_copy)"
printf '| %-40s | %12s |\n' "  letters named like temporary files" "$(figure "$kept" temporary_named)"
printf '| %-40s | %12s |\n' "  letters that are symbolic links" "$(figure "$kept" links)"
printf '| %-40s | %12s |\n' "  files set aside" "$(figure "$kept" set_aside)"
printf '%s' "$fuzz_rows"
printf '| %-40s | %12s |\n' "letters lost or damaged (must be 0)" "$((lost + damaged))"
printf '| %-40s | %12s |\n' "crashes and hangs (must be 0)" "$((crashes + hangs))"
printf '| %-40s | %12s |\n' "leftovers, unfinished, wrong messages" "$other"
echo "Logs: $logs" >&2
exit $status
