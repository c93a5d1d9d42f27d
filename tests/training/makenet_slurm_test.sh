#!/bin/bash
# make net with its self-play on a real batch scheduler
# (tests/support/slurmcluster.sh), at the tiny size of makenet_test: every
# round's position file and state, and the network, are byte for byte those
# of the recipe run on this machine. Skipped (status 77) with the reason
# where Slurm cannot start or /usr/bin/python3 has no PyTorch. Environment:
# TOLM, SOURCE.
set -uo pipefail
PYTHON=${PYTHON:-/usr/bin/python3}
if ! "$PYTHON" -c "import torch, numpy" 2>/dev/null; then
    echo "SKIPPED: $PYTHON has no torch and numpy (scripts/setup --training installs them)"
    exit 77
fi
. "$SOURCE/tests/support/slurmcluster.sh"
startcluster
cd "$T" || exit 1
# The trainer's modules are read from the sources: no byte code beside them.
export PYTHONDONTWRITEBYTECODE=1
. "$SOURCE/tests/training/tinynet.sh"

tiny "$T/here" "$T/here.net" >here.log 2>&1 || fail "the recipe on this machine: $(tail -n 5 here.log)"
tiny "$T/cluster" "$T/cluster.net" CLUSTER=slurm CLUSTER_PART=16 CLUSTER_OPTIONS=--cpus-per-task=1 \
    >cluster.log 2>&1 || fail "the recipe on the cluster: $(tail -n 5 cluster.log)"
for round in 1 2 3 4 5 6 7 8; do
    [ -d "$T/cluster/round$round.pos.parts" ] || fail "round $round did not play on the cluster"
    for f in "round$round.pos" "round$round.pos.state"; do
        cmp -s "$T/here/$f" "$T/cluster/$f" || fail "$f from the cluster differs"
    done
done
cmp -s "$T/here.net" "$T/cluster.net" || fail "the network from the cluster's self-play differs"
echo "make net on the cluster: every round's positions and the network are those made here"
