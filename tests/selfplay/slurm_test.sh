#!/bin/bash
# Self-play through a real batch scheduler (tests/support/slurmcluster.sh):
# scripts/selfplay-slurm's parts, joined, are byte for byte the file and
# state of one process playing the whole run, also when a task is killed
# in the middle of its part and submitted again (it goes on from its last
# finished game), and in a run counted in positions, which takes a second
# wave of parts. A task that fails with no retries left is named, and the
# same command run again plays only its part; what sbatch refuses stops the
# script. Exits 77 (skipped) with the reason where Slurm cannot start.
# Environment: TOLM, DATA (a data folder with a database), SOURCE.
set -uo pipefail

. "$SOURCE/tests/support/slurmcluster.sh"
startcluster
cd "$T" || exit 1

settings=(--depth 7 --data "$DATA")
run() { # OUT [selfplay-slurm options...]: one processor a task
    local out=$1
    shift
    "$SOURCE/scripts/selfplay-slurm" --out "$out" --tolm "$TOLM" --part 20 "${settings[@]}" "$@" \
        -- --cpus-per-task=1
}
gamesin() { sed -n 's/^games //p' "$1" 2>/dev/null; }
# Kills the task of part 1 of the run in FOLDER once it has written two
# games, as a node that fails would.
killpart1() {
    local state=$1/part-00001.bin.state
    for _ in $(seq 600); do
        [ "$(gamesin "$state")" -ge 2 ] 2>/dev/null && break
        sleep 0.05
    done
    [ "$(gamesin "$state")" -lt 20 ] || fail "part 1 ended before it could be killed"
    killtask selfplay-part 1
}
same() { # FILE REFERENCE
    cmp -s "$1" "$2" || fail "$1 differs from the one-process file $2"
    cmp -s "$1.state" "$2.state" || fail "$1.state differs from $2.state"
}

"$TOLM" selfplay --quiet "${settings[@]}" --games 60 --concurrency 2 --out one.bin >/dev/null ||
    fail "the one-process run failed"
# What sbatch refuses stops the script at once, with sbatch's reason.
"$SOURCE/scripts/selfplay-slurm" --out "$T/c/sp.bin" --tolm "$TOLM" --games 4 -- --partition=nosuch \
    >refused.out 2>&1 && fail "a run on a partition that is not there was submitted"
grep -q 'sbatch refused the tasks' refused.out || fail "sbatch's refusal: $(cat refused.out)"

# Three parts; part 1's task is killed and submitted again.
run "$T/a/sp.bin" --games 60 >/dev/null || fail "selfplay-slurm could not submit the run"
killpart1 "$T/a/sp.bin.parts"
status=$(runstatus "$T/a/sp.bin.parts")
[ "${status%%:*}" = done ] || fail "the run did not finish: $status $(tail -n 3 "$T"/a/sp.bin.parts/logs/*)"
same "$T/a/sp.bin" one.bin
logs=("$T"/a/sp.bin.parts/logs/selfplay-part-*)
[ ${#logs[@]} -eq 4 ] || fail "${#logs[@]} tasks ran, not three and part 1's again"
again=$(grep -l '^part 1: ' "${logs[@]}" | xargs ls -tr | tail -n 1)
played=$(sed -n 's/.*part-00001.bin: 20 games, [0-9]* positions (\([0-9]*\) games.*/\1/p' "$again")
[ -n "$played" ] && [ "$played" -lt 20 ] ||
    fail "part 1 was played again from its start, not from its last game: $(tail -n 1 "$again")"
echo "part 1 killed and submitted again: the file and state of one process"

# Counted in positions: the first guess of the games falls short (the
# games at depth 7 hold fewer than 80 positions each), so a second wave
# follows. Without retries the killed task is named.
"$TOLM" selfplay --quiet "${settings[@]}" --positions 2500 --out counted.bin >/dev/null ||
    fail "the one-process run counted in positions failed"
run "$T/b/sp.bin" --positions 2500 --retries 0 >/dev/null || fail "selfplay-slurm could not submit the run"
killpart1 "$T/b/sp.bin.parts"
status=$(runstatus "$T/b/sp.bin.parts")
case "$status" in
"failed: "*"part 1 (games 1 to 20): $T/b/sp.bin.parts/logs/selfplay-part-"*) ;;
*) fail "the killed task was not named: $status" ;;
esac
[ ! -e "$T/b/sp.bin" ] || fail "a run with a part missing wrote its file"
before=$(cd "$T/b/sp.bin.parts" && sha256sum part-*.bin)
run "$T/b/sp.bin" --positions 2500 --wait >again.out 2>&1 || fail "the run given again failed: $(cat again.out)"
grep -q 'finished already: 1 of 2 parts; 1 submitted' again.out || fail "the run given again: $(cat again.out)"
grep -q 'parts more' "$T"/b/sp.bin.parts/logs/selfplay-last-* || fail "no second wave of parts"
same "$T/b/sp.bin" counted.bin
after=$(cd "$T/b/sp.bin.parts" && sha256sum part-00002.bin)
grep -qF "$after" <<<"$before" || fail "the part that had finished was played again"
run "$T/b/sp.bin" --positions 2500 --seed 2 >other.out 2>&1 && fail "a run of other settings took the parts"
grep -q 'are of a run with other options' other.out || fail "other settings: $(cat other.out)"
echo "counted in positions: a second wave; the failed task named, and only its part played again"
