# A run of parts on a Slurm cluster, for scripts/selfplay-slurm and
# scripts/match-slurm: each part is played by a task of a job array, and a
# last job runs after the tasks, however they end, to put the parts
# together, submit again those that failed or submit more. Sourced by bash.
# The caller sets W (the run's folder, on a file system every node sees;
# its logs go to W/logs), self (the script, which sbatch copies into each
# job and starts with --task W BASE or --finish W ATTEMPT), kind (the jobs'
# names start with it), unit (what a part holds: games, pairs) and the array
# sbatchargs, and defines partrange N (the part's range into first and
# last) and partdone N. Each task's log begins "part N: ...". The run's
# status is in W/status: running, "done: WHAT" or "failed: WHY"; the last
# job's id is in W/lastjob.

# Array indices stay below Slurm's default MaxArraySize: a longer run takes
# several arrays.
ARRAYSIZE=1000

say() { echo "$kind-slurm: $*" >&2; }
die() {
    say "$@"
    exit 2
}

# The words of a command line with each --name=value as two, so that the
# scripts see the options they read or refuse in either spelling.
splitwords() {
    local w
    for w in "$@"; do
        case "$w" in
        --*=*) printf '%s\0%s\0' "${w%%=*}" "${w#*=}" ;;
        *) printf '%s\0' "$w" ;;
        esac
    done
}

# The comment that heads the script, for --help.
usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$1"; }

# The tolm command the jobs run, as an absolute path; sbatch there too.
findtolm() {
    local found
    command -v sbatch >/dev/null || die "no sbatch here"
    found=$(command -v "$1") || die "no tolm command '$1'"
    readlink -f "$found"
}

# The part a task plays: the array's base and its index.
taskpart() { echo $(($1 + SLURM_ARRAY_TASK_ID)); }

# submitparts PART...: their tasks, in as many arrays as it takes; prints
# the arrays' ids joined by ':'. Status 1 when sbatch refuses them (a
# command substitution does not stop at a failure by itself).
submitparts() {
    local ids=() base list c id
    for base in $(for c in "$@"; do echo $(((c - 1) / ARRAYSIZE * ARRAYSIZE)); done | sort -nu); do
        list=
        for c in "$@"; do
            [ $(((c - 1) / ARRAYSIZE * ARRAYSIZE)) -eq "$base" ] && list="$list${list:+,}$((c - base))"
        done
        id=$(sbatch --parsable --job-name "$kind-part" --output "$W/logs/%x-%A_%a.out" --array="$list" \
            "${sbatchargs[@]}" "$self" --task "$W" "$base") || return 1
        ids+=("${id%%;*}")
    done
    (
        IFS=:
        echo "${ids[*]}"
    )
}

# submitlast DEPENDENCIES ATTEMPT: the last job, after the tasks of the
# arrays named; its id goes to W/lastjob and standard output.
submitlast() {
    local id
    id=$(sbatch --parsable --job-name "$kind-last" --output "$W/logs/%x-%j.out" \
        ${1:+--dependency=afterany:$1} "${sbatchargs[@]}" "$self" --finish "$W" "$2") || return 1
    id=${id%%;*}
    echo "$id" >"$W/lastjob"
    echo "$id"
}

# resubmit ATTEMPT PART...: in the last job, the parts' tasks and a new last
# job after them, which takes over (exit 0); the run fails when sbatch
# refuses them.
resubmit() {
    local attempt=$1 deps
    shift
    deps=$(submitparts "$@") || failrun "sbatch refused the tasks of parts $* (see $W/logs/$kind-last-$SLURM_JOB_ID.out)"
    submitlast "$deps" "$attempt" >/dev/null || failrun "sbatch refused the last job"
    exit 0
}

# The parts of 1..N that have not been played.
missingparts() {
    local c
    for c in $(seq "$1"); do partdone "$c" || echo "$c"; done
}

# retryorfail ATTEMPT RETRIES PART...: in the last job, the parts whose
# tasks failed are submitted again with a new last job while retries are
# left (exit 0); then the run fails, naming the parts and their tasks' logs
# (exit 1).
retryorfail() {
    local attempt=$1 retries=$2 c logs=
    shift 2
    if [ "$attempt" -le "$retries" ]; then
        say "parts $* did not finish: submitted again (retry $attempt of $retries)"
        resubmit $((attempt + 1)) "$@"
    fi
    for c in "$@"; do
        partrange "$c"
        logs="$logs part $c ($unit $first to $last): $(grep -l "^part $c: " "$W/logs/$kind-part-"*.out 2>/dev/null |
            tr '\n' ' ')"
    done
    failrun "the parts did not finish after $retries retries:$logs"
}

donerun() {
    echo "done: $*" | tee "$W/status"
    exit 0
}
failrun() {
    echo "failed: $*" | tee "$W/status" >&2
    exit 1
}

# Before a run is submitted (again): not while its jobs are still there,
# and only with the size of part its parts were played in.
startrun() { # PARTSIZE
    local before
    mkdir -p "$W/logs"
    if [ -f "$W/run" ]; then
        if [ -f "$W/lastjob" ] && [ -n "$(squeue -h -j "$(cat "$W/lastjob")" -o %i 2>/dev/null)" ]; then
            die "the run in $W is still going (job $(cat "$W/lastjob")); wait for it, or scancel it first"
        fi
        before=$(. "$W/run" && echo "$part")
        [ "$before" = "$1" ] || die "the parts in $W are of $before: give --part $before, or remove $W"
    fi
    echo running >"$W/status"
}

# Waits for the end of the run: the last job, or the one it handed over to,
# writes the status. 0 when done, 1 when failed.
waitrun() {
    local id state
    while :; do
        state=$(cat "$W/status" 2>/dev/null || true)
        case "$state" in
        done*)
            echo "${state#done: }" >&2
            return 0
            ;;
        failed*)
            say "${state#failed: }"
            return 1
            ;;
        esac
        id=$(cat "$W/lastjob")
        if [ -z "$(squeue -h -j "$id" -o %i 2>/dev/null)" ]; then
            sleep 1
            [ "$(cat "$W/lastjob")" != "$id" ] && continue
            grep -q '^\(done\|failed\)' "$W/status" 2>/dev/null && continue
            say "the last job $id ended without a word on the run (cancelled?); see $W/logs"
            return 1
        fi
        sleep 2
    done
}
