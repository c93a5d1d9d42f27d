#!/bin/bash
# Matches through a real batch scheduler (tests/support/slurmcluster.sh):
# scripts/match-slurm's parts merged into one PDN and one table whose
# counts, pairs, Elo and interval are those tolm match stats finds in the
# merged PDN, with every round of the schedule in it once, also when a task
# is killed in the middle of its part and submitted again, and given again
# it plays nothing more; and an SPRT played in batches against an engine
# that always loses, which stops after the batch whose pairs first decide
# it. Exits 77 (skipped) with the reason where Slurm cannot start.
# Environment: TOLM, LIBRARY (the engine), MOCK (the mock protocol engine),
# SOURCE.
set -uo pipefail

. "$SOURCE/tests/support/slurmcluster.sh"
startcluster
cd "$T" || exit 1

run() { # DIR ENGINE_B [match-slurm options...]: one processor a task
    local out=$1 b=$2
    shift 2
    "$SOURCE/scripts/match-slurm" "$LIBRARY" "$b" --out "$out" --tolm "$TOLM" --time 0.01 --quiet "$@" \
        -- --cpus-per-task=1
}
rounds() { sed -n 's/^\[Round "\([0-9]*\)"\]$/\1/p' "$1"; }

# Twelve pairs in three parts of four; part 1's task is killed once it has
# played a game.
run "$T/a" "$MOCK first" --range 1-12 --maxmoves 20 --part 4 >/dev/null || fail "match-slurm could not submit"
for _ in $(seq 600); do
    [ "$(rounds "$T/a/parts/part-00001.pdn" 2>/dev/null | wc -l)" -ge 1 ] && break
    sleep 0.05
done
[ ! -e "$T/a/parts/part-00001.counts" ] || fail "part 1 ended before it could be killed"
killtask match-part 1
status=$(runstatus "$T/a/parts")
[ "${status%%:*}" = done ] || fail "the match did not finish: $status $(tail -n 3 "$T"/a/parts/logs/*)"
[ "$(ls "$T"/a/parts/logs/match-part-* | wc -l)" -eq 4 ] || fail "not three tasks and part 1's again"
[ "$(rounds "$T/a/match.pdn" | tr '\n' ' ')" = "$(seq 1 24 | tr '\n' ' ')" ] ||
    fail "the merged PDN does not hold rounds 1 to 24 once each, in order: $(rounds "$T/a/match.pdn" | tr '\n' ' ')"
"$TOLM" match stats "$T/a/match.pdn" >pdn.table || fail "tolm match stats cannot read the merged PDN"
cmp -s "$T/a/table.txt" pdn.table || fail "the merged table is not the merged PDN's: $(diff "$T/a/table.txt" pdn.table)"
grep -q '^  wins [0-9]*, draws [0-9]*, losses [0-9]*, score' pdn.table || fail "no counts in $(cat pdn.table)"
echo "part 1 killed and submitted again: the table is the merged PDN's, every round once"
cat pdn.table
# The same command again (an option spelt --name=value is the same) plays
# nothing more; other options would not make one match with the parts.
run "$T/a" "$MOCK first" --range=1-12 --maxmoves 20 --part 4 --wait >again.out 2>&1 ||
    fail "the match given again failed: $(cat again.out)"
grep -q 'finished already: 3 of 3; 0 submitted' again.out || fail "the match given again: $(cat again.out)"
cmp -s "$T/a/table.txt" pdn.table || fail "the table given again differs"
run "$T/a" "$MOCK first" --range 1-12 --maxmoves 30 --part 4 >other.out 2>&1 &&
    fail "a match with other options went on with the parts"
grep -q 'are of a match with other options' other.out || fail "other options: $(cat other.out)"

# A against an engine that loses every game at its first move: each pair
# scores 2, and with ELO1 100 the ratio (1.48 after six pairs, 2.96 after
# twelve, the upper bound 2.94) decides after the second batch of six
# pairs, of the eight that the schedule (6 openings, 4 rounds) holds.
run "$T/b" "$MOCK illegal 1" --range 1-6 --rounds 4 --part 3 --batch 6 --sprt 0 100 0.05 0.05 --wait \
    >sprt.out 2>&1 || fail "the SPRT match failed: $(cat sprt.out)"
grep -q 'SPRT elo0 0.0 elo1 100.0: LLR [0-9.]*, bounds ([-0-9.]*, [0-9.]*): H1 accepted' "$T/b/table.txt" ||
    fail "the SPRT did not accept H1: $(cat "$T/b/table.txt")"
grep -q '^  stopped by the SPRT after batch 2: 24 games of the 48 scheduled$' "$T/b/table.txt" ||
    fail "the table does not say it stopped after batch 2: $(cat "$T/b/table.txt")"
[ "$(ls "$T"/b/parts/part-*.counts | wc -l)" -eq 4 ] || fail "parts past the deciding batch were played"
# Each batch looked at: the first alone was undecided.
"$TOLM" match stats --sprt 0 100 0.05 0.05 "$T"/b/parts/part-0000[12].counts | grep -q ': undecided$' ||
    fail "the first batch alone decided already"
"$TOLM" match stats --sprt 0 100 0.05 0.05 "$T/b/match.pdn" >sprt.table
head -n -1 "$T/b/table.txt" | cmp -s - sprt.table || fail "the SPRT table is not the merged PDN's"
echo "the SPRT stopped after the batch that decided it"
