#!/bin/bash
# The database built through a real batch scheduler: a one-node Slurm
# cluster on this machine (munged, slurmctld and slurmd with a generated
# slurm.conf naming localhost, in a temporary folder, loopback only) runs
# scripts/dbgen-slurm, one job per class; the files must be byte for byte
# those of the one-process build in REFERENCE. Every daemon started here
# is stopped again. Exits 77 (skipped) with the reason where Slurm cannot
# start. Environment: TOLM (the command), PIECES, REFERENCE, SOURCE.
set -uo pipefail

. "$SOURCE/tests/support/slurmcluster.sh"
startcluster
cd "$T" || exit 1

# One processor a job: the node runs as many classes at once as it has.
last=$("$SOURCE/scripts/dbgen-slurm" --pieces "$PIECES" --out "$T/db" --tolm "$TOLM" -- --cpus-per-task=1) ||
    fail "dbgen-slurm could not submit the jobs"
state=$(jobend "$last")
[ "$state" = COMPLETED ] || {
    tail -n 5 "$T"/db/logs/*.out
    fail "the last job ended $state"
}

classes=$("$TOLM" dbgen --plan --pieces "$PIECES" | grep -cE '^[0-4]{4} ')
jobs=$(ls "$T/db/logs" | grep -c '^dbgen-.*\.out$')
[ "$jobs" -eq $((classes + 1)) ] || fail "$jobs jobs ran, not one per class ($classes) and the last"
# Each class job ran on the one processor it was granted.
grep -q '(1 threads)' "$T/db/logs/dbgen-$("$TOLM" dbgen --plan --pieces "$PIECES" | sed -n 2p | cut -c1-4)-"*.out ||
    fail "a class job did not keep to its one processor"
for n in $(seq 2 "$PIECES"); do
    for f in "db$n.idx" "db$n.cpr"; do
        cmp -s "$T/db/$f" "$REFERENCE/$f" || fail "$f differs from the one-process build"
    done
done
cmp -s "$T/db/SHA256SUMS" "$REFERENCE/SHA256SUMS" || fail "SHA256SUMS differs from the one-process build"
[ ! -e "$T/db/work" ] || fail "the last job left the work folder"
echo "$classes class jobs and the last: the same bytes as the one-process build"
