# make net's recipe at a tiny size, for the tests. Sourced; the caller sets
# TOLM, PYTHON and SOURCE. tiny WORK OUT [NAME=VALUE...] runs
# scripts/makenet with its data in WORK and the network to OUT, the
# settings given after them added to its environment. Its rounds see no
# database (DB=): a db/ the checkout holds is no part of a test.
tiny() {
    tinywork=$1 tinyout=$2
    shift 2
    env TOLM="$TOLM" PYTHON="$PYTHON" NETWORK_WORK="$tinywork" OUT="$tinyout" POSITIONS1=1500 POSITIONS2=600 \
        POSITIONS3=600 POSITIONS4=600 POSITIONS5=600 POSITIONS6=600 POSITIONS7=600 POSITIONS8=600 FIRST1=1000 \
        DEPTH=3 DEPTH6=5 EPOCHS1=1 EPOCHS2=1 EPOCHS3=1 EPOCHS4=1 EPOCHS5=1 EPOCHS6=1 EPOCHS7=1 EPOCHS8=1 JOBS=2 \
        DB= "$@" "$SOURCE/scripts/makenet"
}
