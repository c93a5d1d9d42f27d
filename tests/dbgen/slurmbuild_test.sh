#!/bin/bash
# The database built through a real batch scheduler: a one-node Slurm
# cluster on this machine (munged, slurmctld and slurmd with a generated
# slurm.conf naming localhost, in a temporary folder, loopback only) runs
# scripts/dbgen-slurm, one job per class; the files must be byte for byte
# those of the one-process build in REFERENCE. Every daemon started here
# is stopped again. Exits 77 (skipped) with the reason where Slurm cannot
# start. Environment: TOLM (the command), PIECES, REFERENCE, SOURCE.
set -uo pipefail

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

for tool in munged slurmctld slurmd sbatch sinfo scontrol; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] ||
        skip "$tool is not installed (Debian: munge, slurm-wlm)"
done
[ "$(id -u)" = 0 ] || skip "slurmd needs root to start jobs as their user"
export PATH="$PATH:/usr/sbin"

T=$(mktemp -d /tmp/tolmslurm.XXXXXX)
pids=()
stop() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$p" 2>/dev/null
    done
    rm -rf "$T"
}
trap stop EXIT
cd "$T" || exit 1

# A port nothing listens on.
freeport() {
    local p
    for _ in $(seq 100); do
        p=$((20000 + RANDOM % 40000))
        (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
    done
    return 1
}

dd if=/dev/urandom of=munge.key bs=1024 count=1 status=none && chmod 600 munge.key
munged --key-file="$T/munge.key" --socket="$T/munge.sock" --pid-file="$T/munged.pid" \
    --log-file="$T/munged.log" --seed-file="$T/munge.seed" --force >"$T/munged.out" 2>&1 ||
    skip "munged cannot start: $(tail -n 2 "$T/munged.out" "$T/munged.log" 2>/dev/null | tr '\n' ' ')"
pids+=("$(cat "$T/munged.pid")")

cpus=$(nproc)
[ "$cpus" -gt 4 ] && cpus=4
ctldport=$(freeport) && dport=$(freeport) || skip "no free port on the loopback"
mkdir -p state spool
cat >slurm.conf <<CONF
ClusterName=tolmtest
SlurmctldHost=localhost
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$T/munge.sock
CredType=cred/munge
SlurmctldPort=$ctldport
SlurmdPort=$dport
StateSaveLocation=$T/state
SlurmdSpoolDir=$T/spool
SlurmctldPidFile=$T/slurmctld.pid
SlurmdPidFile=$T/slurmd.pid
SlurmctldLogFile=$T/slurmctld.log
SlurmdLogFile=$T/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
ReturnToService=2
MinJobAge=600
NodeName=localhost CPUs=$cpus State=UNKNOWN
PartitionName=tolm Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$T/slurm.conf"
slurmctld -D -i -f "$SLURM_CONF" >"$T/slurmctld.out" 2>&1 &
pids+=("$!")
slurmd -D -N localhost -f "$SLURM_CONF" >"$T/slurmd.out" 2>&1 &
pids+=("$!")
for _ in $(seq 150); do
    [ "$(sinfo -h -o %t 2>/dev/null)" = idle ] && break
    sleep 0.2
done
[ "$(sinfo -h -o %t 2>/dev/null)" = idle ] ||
    skip "the one-node cluster did not come up: $(tail -n 3 "$T"/slurm*.out "$T"/slurm*.log 2>/dev/null | tr '\n' ' ')"
echo "one-node Slurm cluster up ($cpus processors)"

# One processor a job: the node runs as many classes at once as it has.
last=$("$SOURCE/scripts/dbgen-slurm" --pieces "$PIECES" --out "$T/db" --tolm "$TOLM" -- --cpus-per-task=1) ||
    fail "dbgen-slurm could not submit the jobs"
state=
for _ in $(seq 3000); do
    state=$(scontrol show job "$last" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p')
    case "$state" in
    COMPLETED | FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY) break ;;
    esac
    sleep 0.2
done
[ "$state" = COMPLETED ] || {
    tail -n 5 "$T"/db/logs/*.out
    fail "the last job ended $state"
}

classes=$("$TOLM" dbgen --plan --pieces "$PIECES" | tail -n +2 | wc -l)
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
