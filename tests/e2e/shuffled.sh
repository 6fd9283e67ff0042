#!/usr/bin/env bash
# Runs each test program in shuffled order under a few fixed seeds and fails unless every listed
# test passed or skipped in every run: a program that ends early, even with status 0, fails here.
# Usage: shuffled.sh PROGRAM...
set -uo pipefail
seeds=(3 8)
failed=0
for program in "$@"; do
  listed=$("$program" --gtest_list_tests | grep -c '^  ')
  for seed in "${seeds[@]}"; do
    out=$("$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 2>&1)
    status=$?
    passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' <<<"$out")
    # "[  SKIPPED ] 3 tests." in brief output, "..., listed below:" in full output.
    skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?[.,].*$/\1/p' <<<"$out")
    ran=$((${passed:-0} + ${skipped:-0}))
    if [[ $status -ne 0 || $ran -ne $listed ]]; then
      echo "FAIL: $(basename "$program") seed $seed: status $status, $ran of $listed tests passed or skipped"
      tail -n 20 <<<"$out"
      failed=1
    fi
  done
  echo "$(basename "$program"): $listed tests in ${#seeds[@]} shuffled orders"
done
exit $failed
