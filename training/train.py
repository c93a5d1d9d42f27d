#!/usr/bin/python3
"""Trains the engine's network on self-play position files and exports it
in the engine's quantised format.

The loss compares sigmoid(score / K) with a blend of the search value and
the game's result: lambda * sigmoid(value / K) + (1 - lambda) * result,
the result counted 1 for a win, 0.5 for a draw, 0 for a loss. Whole games
go to validation, chosen by their first position: the engine plays the
same game again from the same start, under another number and in other
files, and every copy lands on the same side. A validation position that
also occurs in a training game is left out, so that no position the
network trained on is scored as unseen.

A position met more than once (in one game, in several, in several files)
trains once, with the mean of its search values and of its results
(--no-merge keeps every record).

With --buckets N the layers after the first come N times, one stack for
each range of piece counts (docs/network-format.md), and the file is
version 2; one bucket writes version 1.

With --width N the first layer has N neurons (a multiple of 32 from 32 to
1024, over 512 in a version 3 file; 128 by default). With --perspectives 2
it sees the position from both sides, the opponent's sums beside the
mover's, one set of weights for both; --second 16 narrows the second layer
from 32; --activation squared squares the first layer's clipped
activations. Each of these writes a version 3 file; the old versions are
written where they suffice. --init starts from a network file of the same width
or a narrower one: a narrower network's neurons become the first of the
new layer, and the new neurons get small random incoming weights and no
outgoing ones, so that the widened network starts out scoring exactly as
the narrow one did.

With --quantised the network trains through the engine's integer pass:
the forward pass rounds the weights to the file's grid and floors the
later layers' activations as the engine does, and the gradient goes
straight through each rounding. The file then scores as the model
trained, where rounding a float network afterwards loses much of its fit.
"""
import argparse
import os
import sys
import time

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netfile  # noqa: E402
import positions  # noqa: E402


class Net(torch.nn.Module):
    """The shared first layer of `width` neurons, seen from the mover's
    side and, with two perspectives, from the opponent's beside it (one set
    of weights), then the layers after it once per bucket: each layer of
    every bucket is one Linear whose outputs are the buckets' side by side,
    and each position takes its own bucket's slice."""

    def __init__(
        self,
        buckets=1,
        width=netfile.H1,
        quantised=False,
        perspectives=1,
        second=netfile.H2,
        activation=netfile.CLIPPED,
    ):
        super().__init__()
        self.buckets = buckets
        self.width = width
        self.quantised = quantised
        self.perspectives = perspectives
        self.second = second
        self.activation = activation
        self.l1 = torch.nn.Linear(netfile.INPUTS, width)
        self.l2 = torch.nn.Linear(perspectives * width, second * buckets)
        self.l3 = torch.nn.Linear(second, netfile.H3 * buckets)
        self.l4 = torch.nn.Linear(netfile.H3, buckets)
        self.register_buffer("opponent", torch.from_numpy(netfile.OPPONENT), persistent=False)

    def pick(self, x, bucket, width):
        """Each row's slice of its bucket from a layer of all buckets."""
        if self.buckets == 1:
            return x
        index = bucket.view(-1, 1, 1).expand(-1, 1, width)
        return x.view(len(x), self.buckets, width).gather(1, index).squeeze(1)

    def views(self, x, first):
        """The first layer's activations of the mover's inputs, the
        opponent's beside them with two perspectives; first maps inputs to
        activations."""
        if self.perspectives == 2:
            return torch.cat([first(x), first(x[:, self.opponent])], dim=1)
        return first(x)

    def forward(self, x, bucket):
        if self.quantised:
            return self.integerforward(x, bucket)

        # The activations of the integer pass: clipped to 0 to 1.0, or that
        # squared as the engine scales it.
        def first(x):
            t = torch.clamp(self.l1(x), 0, 1)
            return t * t * (netfile.ACTIVATION / 128) if self.activation == netfile.SQUARED else t

        x = self.views(x, first)
        x = torch.clamp(self.pick(self.l2(x), bucket, self.second), 0, 1)
        x = torch.clamp(self.pick(self.l3(x), bucket, netfile.H3), 0, 1)
        return self.pick(self.l4(x), bucket, 1).squeeze(1)

    def integerforward(self, x, bucket):
        """The engine's integer pass in floats: the weights rounded to the
        file's grid and the later layers' activations floored as the engine
        shifts them, with the gradient passed straight through each
        rounding, so that training fits the network the file will hold."""
        unit = netfile.ACTIVATION * netfile.WEIGHT

        def layer(l, x, wscale, bscale):
            return torch.nn.functional.linear(x, onto(l.weight, wscale, torch.round), onto(l.bias, bscale, torch.round))

        def activation(z):
            # The shift floors. The exact sum is a multiple of 1 / WEIGHT in
            # activation units, so a part of one below that is float error.
            return torch.clamp(onto(z, netfile.ACTIVATION, lambda t: torch.floor(t + 0.5 / netfile.WEIGHT)), 0, 1)

        def first(x):
            t = torch.clamp(layer(self.l1, x, netfile.ACTIVATION, netfile.ACTIVATION), 0, 1)
            if self.activation != netfile.SQUARED:
                return t
            # c = 127 t is a whole number (snapped back onto it from float
            # error); the engine keeps c * c // 128, whose fractions are
            # multiples of 1/128, far above the float error left.
            t = onto(t, netfile.ACTIVATION, torch.round)
            return onto(t * t * (netfile.ACTIVATION / 128), netfile.ACTIVATION, lambda u: torch.floor(u + 1e-3))

        x = self.views(x, first)
        x = activation(self.pick(layer(self.l2, x, netfile.WEIGHT, unit), bucket, self.second))
        x = activation(self.pick(layer(self.l3, x, netfile.WEIGHT, unit), bucket, netfile.H3))
        return self.pick(layer(self.l4, x, netfile.WEIGHT, unit), bucket, 1).squeeze(1)

    def clampweights(self):
        # The ranges the integer file can hold (netfile), kept during
        # training so that export rounds but never clips.
        with torch.no_grad():
            self.l1.weight.clamp_(-netfile.W1LIMIT, netfile.W1LIMIT)
            self.l1.bias.clamp_(-netfile.B1LIMIT, netfile.B1LIMIT)
            for layer in (self.l2, self.l3, self.l4):
                layer.weight.clamp_(-netfile.WLIMIT, netfile.WLIMIT)

    def layers(self):
        """The float layers as netfile.quantise takes them, the stacks with
        the bucket first."""
        b = self.buckets
        t = [
            t.detach().double().numpy()
            for t in (
                self.l1.weight,
                self.l1.bias,
                self.l2.weight,
                self.l2.bias,
                self.l3.weight,
                self.l3.bias,
                self.l4.weight,
                self.l4.bias,
            )
        ]
        return [
            t[0],
            t[1],
            t[2].reshape(b, self.second, self.perspectives * self.width),
            t[3].reshape(b, self.second),
            t[4].reshape(b, netfile.H3, self.second),
            t[5].reshape(b, netfile.H3),
            t[6].reshape(b, netfile.H3),
            t[7].reshape(b),
        ]

    def quantised_file(self, outputscale):
        """The integer arrays of the file the network exports to."""
        return netfile.quantise(self.layers(), outputscale, self.perspectives, self.activation)

    def initfrom(self, q):
        """The weights of a network file; a file of one bucket fills every
        bucket with its stack. A narrower file's neurons are the first of
        the first layer; the others keep their random incoming weights and
        get zero outgoing ones, so the network computes the file's. A file
        of one perspective starts a network of two the same way: the
        opponent's view gets zero outgoing weights."""
        if q["buckets"] not in (1, self.buckets):
            raise ValueError("a network of %d buckets cannot start one of %d" % (q["buckets"], self.buckets))
        narrow = netfile.width(q)
        if narrow > self.width:
            raise ValueError(
                "a first layer of %d cannot start one of %d: a network can be widened, not narrowed"
                % (narrow, self.width)
            )
        views = q.get("perspectives", 1)
        if views > self.perspectives:
            raise ValueError("a network of two perspectives cannot start one of one")
        if netfile.second(q) != self.second or q.get("activation", netfile.CLIPPED) != self.activation:
            raise ValueError("a network starts only one of the same second layer and activation")

        def stacks(name, rows):
            a = q[name].reshape(q["buckets"], rows, -1)
            return np.repeat(a, self.buckets // q["buckets"], axis=0).reshape(self.buckets * rows, -1)

        unit = netfile.ACTIVATION * netfile.WEIGHT
        with torch.no_grad():
            self.l1.weight[:narrow].copy_(torch.from_numpy(q["w1"].T / netfile.ACTIVATION))
            self.l1.bias[:narrow].copy_(torch.from_numpy(q["b1"] / netfile.ACTIVATION))
            w2 = stacks("w2", self.second) / netfile.WEIGHT
            self.l2.weight.zero_()
            for v in range(views):
                self.l2.weight[:, v * self.width : v * self.width + narrow].copy_(
                    torch.from_numpy(w2[:, v * narrow : (v + 1) * narrow])
                )
            self.l2.bias.copy_(torch.from_numpy(stacks("b2", self.second).reshape(-1) / unit))
            for layer, w, b, rows in ((self.l3, "w3", "b3", netfile.H3), (self.l4, "w4", "b4", 1)):
                layer.weight.copy_(torch.from_numpy(stacks(w, rows) / netfile.WEIGHT))
                layer.bias.copy_(torch.from_numpy(stacks(b, rows).reshape(-1) / unit))


def onto(t, scale, rounding):
    """t on a grid of 1 / scale, the gradient as if it were t."""
    return t + (rounding(t * scale) / scale - t).detach()


SHIFTS = torch.arange(32, dtype=torch.int64)


def expand(planes):
    """0/1 inputs [N][128] from planes [N][4] (int64)."""
    return ((planes.unsqueeze(2) >> SHIFTS) & 1).reshape(len(planes), netfile.INPUTS).float()


def positionkey(r):
    """A 64-bit digest of each record's position and side to move."""
    u = np.uint64
    k = (r["bm"].astype(u) | (r["bk"].astype(u) << u(32))) * u(0x9E3779B97F4A7C15)
    k ^= (r["wm"].astype(u) | (r["wk"].astype(u) << u(32))) * u(0xC2B2AE3D27D4EB4F)
    k ^= r["side"].astype(u)
    k ^= k >> u(31)
    k *= u(0xBF58476D1CE4E5B9)
    return k ^ (k >> u(29))


def load(paths, validshare, seed, first=0):
    """Training and validation records, and the count of validation records
    left out because their position occurs in training."""
    train, valid = [], []
    left = first
    for path in paths:
        r = positions.read(path)
        if first:
            r = r[:left]
            left -= len(r)
        # A file holds whole games one after another; a game's key is that
        # of its first position, so that a game played again is kept with
        # its copies.
        starts = np.r_[0, np.flatnonzero(r["game"][1:] != r["game"][:-1]) + 1] if len(r) else np.zeros(0, int)
        first_keys = positionkey(r[starts]) ^ np.uint64(seed)
        first_keys *= np.uint64(0x94D049BB133111EB)
        gamekey = np.repeat((first_keys >> np.uint64(32)) % np.uint64(1000), np.diff(np.r_[starts, len(r)]))
        isvalid = gamekey < np.uint64(int(validshare * 1000))
        train.append(r[~isvalid])
        valid.append(r[isvalid])
    train, valid = np.concatenate(train), np.concatenate(valid)
    seen = np.isin(positionkey(valid), positionkey(train))
    return train, valid[~seen], int(seen.sum())


def bucketof(planes, buckets):
    """Each position's bucket, from its planes [N][4]."""
    x = planes.astype(np.uint32)
    x = x - ((x >> 1) & 0x55555555)
    x = (x & 0x33333333) + ((x >> 2) & 0x33333333)
    x = (x + (x >> 4)) & 0x0F0F0F0F
    counts = ((x * np.uint32(0x01010101)) >> 24).astype(np.int64).sum(axis=1)
    return netfile.bucket(counts, buckets)


def tensors(records, buckets, merge=False):
    """The planes, search values, results (0 to 1) and buckets of records.
    With merge, a position that occurs more than once (the same side to
    move) comes once, with the mean of its values and of its results."""
    value = records["value"].astype(np.float64)
    result = (records["result"].astype(np.float64) + 1) / 2
    if merge and len(records):
        _, first, inverse, counts = np.unique(
            positionkey(records), return_index=True, return_inverse=True, return_counts=True
        )
        value = np.bincount(inverse, weights=value) / counts
        result = np.bincount(inverse, weights=result) / counts
        # In the order the positions first came, so that the same data gives
        # the same batches.
        order = np.argsort(first, kind="stable")
        records, value, result = records[first[order]], value[order], result[order]
    planes = positions.planes(records)
    p = torch.from_numpy(planes.astype(np.int64))
    return (
        p,
        torch.from_numpy(value.astype(np.float32)),
        torch.from_numpy(result.astype(np.float32)),
        torch.from_numpy(bucketof(planes, buckets)),
    )


def loss(net, batch, args):
    p, value, result, bucket = batch
    score = net(expand(p), bucket) * args.outputscale
    target = args.blend * torch.sigmoid(value / args.K) + (1 - args.blend) * result
    return torch.mean((torch.sigmoid(score / args.K) - target) ** 2)


def evaluate(net, data, args):
    net.eval()
    total, count = 0.0, 0
    with torch.no_grad():
        for start in range(0, len(data[0]), 65536):
            batch = [t[start : start + 65536] for t in data]
            total += loss(net, batch, args).item() * len(batch[0])
            count += len(batch[0])
    net.train()
    return total / max(count, 1)


def randomposition(rng, n):
    """A random placement of n pieces, not always reachable: men never on
    their crowning row."""
    squares = rng.permutation(32)
    bm = bk = wm = wk = 0
    for s in squares[:n]:
        bit = 1 << int(s)
        kind = rng.integers(4)
        # Bits 0-3 hold squares 1-4 (white crowns there), 28-31 squares 29-32.
        if kind == 0 and s < 28:
            bm |= bit
        elif kind == 2 and s > 3:
            wm |= bit
        elif kind in (1, 0):
            bk |= bit
        else:
            wk |= bit
    return bm, bk, wm, wk, int(rng.integers(2))


def writefixture(net, args, folder):
    """A network and the float model's outputs on random positions, for the
    engine's test."""
    os.makedirs(folder, exist_ok=True)
    q = net.quantised_file(args.outputscale)
    netfile.write(os.path.join(folder, "small.net"), q)
    rng = np.random.default_rng(args.seed)
    # Every piece count in turn, so that every bucket is scored.
    rows = [randomposition(rng, 2 + i % (netfile.MAXPIECES - 1)) for i in range(args.fixture_count)]
    records = np.zeros(len(rows), dtype=positions.RECORD)
    for i, (bm, bk, wm, wk, side) in enumerate(rows):
        records[i] = (bm, bk, wm, wk, side, 0, 0, 0, 0, 0)
    x = positions.inputs(positions.planes(records))
    floats = netfile.float_output(net.layers(), args.outputscale, x, net.perspectives, net.activation)
    ints = netfile.integer_output(q, x)
    buckets = netfile.bucket(netfile.pieces(x), q["buckets"])
    with open(os.path.join(folder, "expected.txt"), "w") as f:
        f.write(
            "# bm bk wm wk (hex), side (0 black, 1 white), the float model's score, the integer pass's, " "the bucket\n"
        )
        for (bm, bk, wm, wk, side), fv, iv, b in zip(rows, floats, ints, buckets):
            f.write("%08x %08x %08x %08x %d %.4f %d %d\n" % (bm, bk, wm, wk, side, fv, iv, b))
    print("fixture: %d positions, largest float/integer gap %.2f" % (len(rows), np.max(np.abs(floats - ints))))


def main():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("data", nargs="*", help="self-play position files")
    a.add_argument("--out", default="engines/tolm.net", help="the network file to write")
    a.add_argument("--epochs", type=int, default=10)
    a.add_argument("--batch", type=int, default=8192)
    a.add_argument("--lr", type=float, default=2e-3)
    a.add_argument("--blend", type=float, default=0.5, help="lambda: the search value's share of the target")
    a.add_argument("-K", type=float, default=250.0, help="engine units to the sigmoid's unit")
    a.add_argument("--outputscale", type=int, default=400, help="engine units for an output of 1.0")
    a.add_argument("--first", type=int, default=0, help="train on the first N positions of the files only")
    a.add_argument("--valid", type=float, default=0.05, help="share of games kept for validation")
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--threads", type=int, default=min(6, os.cpu_count() or 1))
    a.add_argument(
        "--buckets",
        type=int,
        default=1,
        help="stacks after the first layer, by piece count (1 writes a version 1 file)",
    )
    a.add_argument(
        "--width",
        type=int,
        default=netfile.H1,
        help="the first layer's neurons: a multiple of %d from %d to %d, over %d only in a version 3 file "
        "(default %d)" % (netfile.H1STEP, netfile.H1STEP, netfile.MAXH1V3, netfile.MAXH1, netfile.H1),
    )
    a.add_argument(
        "--perspectives",
        type=int,
        choices=(1, 2),
        default=1,
        help="2: the first layer sees the opponent's side too, its sums beside the mover's (a version 3 file)",
    )
    a.add_argument(
        "--second",
        type=int,
        choices=netfile.SECONDWIDTHS,
        default=netfile.H2,
        help="the second layer's neurons (16 writes a version 3 file; default %d)" % netfile.H2,
    )
    a.add_argument(
        "--activation",
        choices=("clipped", "squared"),
        default="clipped",
        help="the first layer's activation: clipped to 0..1, or that squared (a version 3 file)",
    )
    a.add_argument(
        "--init",
        help="start from this network file's weights (one bucket, or as many as --buckets; "
        "as wide as --width, or narrower to widen it)",
    )
    a.add_argument(
        "--quantised",
        action="store_true",
        help="train through the engine's integer pass, so that the file scores as the model",
    )
    a.add_argument(
        "--merge",
        action=argparse.BooleanOptionalAction,
        default=True,
        help="train on each different position once, with the mean of its values and results (default on)",
    )
    a.add_argument("--fixture", help="write a test fixture (network and expected outputs) into this folder")
    a.add_argument("--fixture-count", type=int, default=1000)
    args = a.parse_args()

    torch.manual_seed(args.seed)
    np.random.seed(args.seed)
    torch.set_num_threads(args.threads)
    if not 1 <= args.buckets <= netfile.MAXBUCKETS:
        a.error("--buckets %d: 1 to %d" % (args.buckets, netfile.MAXBUCKETS))
    if not netfile.widthallowed(args.width):
        a.error(
            "--width %d: a multiple of %d from %d to %d" % (args.width, netfile.H1STEP, netfile.H1STEP, netfile.MAXH1V3)
        )
    net = Net(
        args.buckets,
        args.width,
        args.quantised,
        args.perspectives,
        args.second,
        netfile.SQUARED if args.activation == "squared" else netfile.CLIPPED,
    )
    if args.init:
        try:
            net.initfrom(netfile.read(args.init))
        except (OSError, ValueError) as e:
            a.error("--init %s: %s" % (args.init, e))
    net.clampweights()

    if args.data:
        started = time.time()
        train, valid, seen = load(args.data, args.valid, args.seed, args.first)
        print(
            "positions: %d for training, %d for validation, %d left out as seen in training"
            " (%.1f s to read)" % (len(train), len(valid), seen, time.time() - started),
            flush=True,
        )
        traint, validt = tensors(train, args.buckets, args.merge), tensors(valid, args.buckets, args.merge)
        if args.merge:
            print(
                "merged: %d different positions for training, %d for validation" % (len(traint[0]), len(validt[0])),
                flush=True,
            )
        optimiser = torch.optim.Adam(net.parameters(), lr=args.lr)
        schedule = torch.optim.lr_scheduler.CosineAnnealingLR(optimiser, max(args.epochs, 1))
        generator = torch.Generator().manual_seed(args.seed)
        print("epoch 0  validation loss %.6f" % evaluate(net, validt, args), flush=True)
        for epoch in range(1, args.epochs + 1):
            started = time.time()
            order = torch.randperm(len(traint[0]), generator=generator)
            total, count = 0.0, 0
            for start in range(0, len(order), args.batch):
                index = order[start : start + args.batch]
                batch = [t[index] for t in traint]
                optimiser.zero_grad()
                l = loss(net, batch, args)
                l.backward()
                optimiser.step()
                net.clampweights()
                total += l.item() * len(index)
                count += len(index)
            schedule.step()
            print(
                "epoch %d  training loss %.6f  validation loss %.6f  %.1f s"
                % (epoch, total / max(count, 1), evaluate(net, validt, args), time.time() - started),
                flush=True,
            )

    if args.fixture:
        writefixture(net, args, args.fixture)
    if args.out:
        size = netfile.write(args.out, net.quantised_file(args.outputscale))
        print("wrote %s (%d bytes)" % (args.out, size))


if __name__ == "__main__":
    main()
