# A one-node Slurm cluster on this machine for the tests that run jobs
# through a real batch scheduler: munged, slurmctld and slurmd with a
# generated slurm.conf naming localhost, loopback only, all in a temporary
# folder. Sourced by bash; `startcluster` sets T (the folder), exports
# SLURM_CONF, HOME and the XDG folders (below T, tests/support/sandbox.sh)
# and puts /usr/sbin on PATH, and stops every daemon it started and
# removes T when the test exits. Where Slurm cannot start, the test exits
# 77 (skipped) with the reason.

skip() {
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAILED: $*"
    exit 1
}

clusterpids=()  # munged and the daemons running now
stopdaemons() {
    local p
    for p in "$@"; do kill "$p" 2>/dev/null; done
    for p in "$@"; do
        for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$p" 2>/dev/null
    done
}
stopcluster() {
    stopdaemons "${clusterpids[@]}"
    rm -rf "$T"
}

# A port nothing listens on, below the range the system hands out to
# outgoing connections, so that none takes it before the daemon binds it.
freeport() {
    local p low
    low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
    [ "$low" -gt 12000 ] || low=32768
    for _ in $(seq 100); do
        p=$((10000 + RANDOM % (low - 10000)))
        (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || {
            echo "$p"
            return
        }
    done
    return 1
}

# Writes slurm.conf with two free ports and starts slurmctld and slurmd;
# 0 once the node is idle, 1 when a daemon ended (another program took its
# port first), 2 when they did not come up within two minutes.
startdaemons() {
    local ctldport dport ctld slurmd deadline
    ctldport=$(freeport) && dport=$(freeport) || skip "no free port on the loopback"
    cat >"$T/slurm.conf" <<CONF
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
    ctld=$!
    slurmd -D -N localhost -f "$SLURM_CONF" >"$T/slurmd.out" 2>&1 &
    slurmd=$!
    clusterpids+=("$ctld" "$slurmd")
    # A loaded machine can take its time: up to two minutes, each question
    # to the controller cut short should it hang.
    deadline=$((SECONDS + 120))
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ "$(timeout 10 sinfo -h -o %t 2>/dev/null)" = idle ] && return 0
        if ! kill -0 "$ctld" 2>/dev/null || ! kill -0 "$slurmd" 2>/dev/null; then
            stopdaemons "$ctld" "$slurmd"
            clusterpids=("${clusterpids[@]:0:${#clusterpids[@]}-2}")
            return 1
        fi
        sleep 0.2
    done
    return 2
}

startcluster() {
    for tool in munged slurmctld slurmd sbatch sinfo scontrol squeue scancel; do
        command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] ||
            skip "$tool is not installed (Debian: munge, slurm-wlm)"
    done
    [ "$(id -u)" = 0 ] || skip "slurmd needs root to start jobs as their user"
    export PATH="$PATH:/usr/sbin"

    T=$(mktemp -d /tmp/tolmslurm.XXXXXX)
    trap stopcluster EXIT
    # The jobs take the test's environment: HOME and the XDG folders are
    # the cluster's own, and the caller's TOLM_DATA is forgotten, so that
    # neither the test nor a job reads or writes the user's (the engines'
    # settings, the database's digests).
    . "$(dirname "${BASH_SOURCE[0]}")/sandbox.sh"
    sandbox "$T/user"
    dd if=/dev/urandom of="$T/munge.key" bs=1024 count=1 status=none && chmod 600 "$T/munge.key"
    munged --key-file="$T/munge.key" --socket="$T/munge.sock" --pid-file="$T/munged.pid" \
        --log-file="$T/munged.log" --seed-file="$T/munge.seed" --force >"$T/munged.out" 2>&1 ||
        skip "munged cannot start: $(tail -n 2 "$T/munged.out" "$T/munged.log" 2>/dev/null | tr '\n' ' ')"
    clusterpids+=("$(cat "$T/munged.pid")")

    cpus=$(nproc)
    [ "$cpus" -gt 4 ] && cpus=4
    mkdir -p "$T/state" "$T/spool"
    local attempt up=1
    for attempt in 1 2 3; do
        startdaemons
        up=$?
        [ "$up" = 1 ] || break
    done
    [ "$up" = 0 ] ||
        skip "the one-node cluster did not come up: $(tail -n 3 "$T"/slurm*.out "$T"/slurm*.log 2>/dev/null | tr '\n' ' ')"
    echo "one-node Slurm cluster up ($cpus processors)"
}

# The state a job ended in (COMPLETED, FAILED...), waiting for its end, ten
# minutes at the most.
jobend() {
    local state= deadline=$((SECONDS + 600))
    while [ "$SECONDS" -lt "$deadline" ]; do
        state=$(timeout 10 scontrol show job "$1" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | head -n 1)
        case "$state" in
        COMPLETED | FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY) break ;;
        esac
        sleep 0.2
    done
    echo "$state"
}

# The status a run of scripts/selfplay-slurm or scripts/match-slurm ends
# with ("done: ...", "failed: ..."), read from its work folder once its last
# job has written it.
runstatus() {
    for _ in $(seq 1500); do
        grep -q '^\(done\|failed\)' "$1/status" 2>/dev/null && break
        sleep 0.2
    done
    cat "$1/status"
}

# Kills task INDEX of the job array named NAME, as a node that fails would.
killtask() { # NAME INDEX
    local array
    array=$(squeue -h -n "$1" -o %F | head -n 1)
    scancel --full --signal=KILL "${array}_$2" || fail "scancel could not kill task $2 of $1"
}
