"""The engine's network file (docs/network-format.md) and the integer
model's layout, with numpy only: written by the exporter, read back by the
tests."""
import struct
import zlib

import numpy as np

MAGIC = b"TOLMNET\0"
VERSION = 1  # one stack after the first layer
VERSION_BUCKETS = 2  # a bucket count in the header, that many stacks
VERSION_PERSPECTIVES = 3  # perspectives, activation and a second layer of 16 or 32
MAXBUCKETS = 8
# The first layer's width is the file's: a multiple of H1STEP up to MAXH1
# (MAXH1V3 in version 3); H1 is the trainer's default. The second layer is
# H2 wide, or 16 in version 3; the third is H3.
INPUTS, H1, H2, H3 = 128, 128, 32, 32
H1STEP, MAXH1, MAXH1V3 = 32, 512, 1024
SECONDWIDTHS = (16, 32)
# The first layer's activation: clamp(sum, 0, 1), or that squared (in the
# integer pass: clamp(acc, 0, 127)^2 // 128).
CLIPPED, SQUARED = 0, 1
ACTIVATION = 127  # 1.0 of an activation
WEIGHT = 64  # 1.0 of a later layer's weight
MAXPIECES = 24
# The first layer's float weights stay inside this bound, so that the
# bias and a row per piece add up inside 16 bits (24 * 10 * 127 < 32767).
W1LIMIT = 10.0
B1LIMIT = 2.0
# A later layer's bias, in ACTIVATION * WEIGHT units, as far as the engine
# takes it (its 32-bit sums stay clear of overflow).
BLIMIT = 2**24
# A later layer's weight fits int8 at WEIGHT to 1.0.
WLIMIT = 127 / WEIGHT


def bucket(pieces, buckets):
    """The stack that scores positions of this many pieces (both sides,
    men and kings), for an int or a numpy array: (pieces - 1) * buckets // 24,
    at most the last; no piece counts as one."""
    return np.minimum(buckets - 1, (np.maximum(pieces, 1) - 1) * buckets // MAXPIECES)


def widthallowed(h1, version=VERSION_PERSPECTIVES):
    """Whether the engine takes a first layer this wide in a file of this
    version."""
    top = MAXH1V3 if version == VERSION_PERSPECTIVES else MAXH1
    return H1STEP <= h1 <= top and h1 % H1STEP == 0


def checkwidth(h1, version):
    """Refuses, as the engine's loader does, a first layer it cannot take."""
    if not widthallowed(h1, version):
        top = MAXH1V3 if version == VERSION_PERSPECTIVES else MAXH1
        raise ValueError("first layer %d: a multiple of %d from %d to %d" % (h1, H1STEP, H1STEP, top))


def opponentview(index):
    """The input of the opponent's view that input index of the mover's view
    becomes: its plane's colours swap (planes 0, 1 with 2, 3) and the board
    turns round (bit b becomes 31 - b)."""
    plane, bit = divmod(index, 32)
    return 32 * (plane ^ 2) + 31 - bit


# x[:, OPPONENT] is the opponent's view of the mover's inputs x.
OPPONENT = np.array([opponentview(i) for i in range(INPUTS)])


def first(h1):
    """The first layer's arrays, in the file's order, for width h1."""
    return (("w1", "<i2", (INPUTS, h1)), ("b1", "<i2", (h1,)))


def stack(h1, h2=H2, perspectives=1):
    """One stack's arrays, in the file's order, after a first layer of
    width h1 (seen from this many perspectives) and a second of h2."""
    return (
        ("w2", "i1", (h2, perspectives * h1)),
        ("b2", "<i4", (h2,)),
        ("w3", "i1", (H3, h2)),
        ("b3", "<i4", (H3,)),
        ("w4", "i1", (H3,)),
        ("b4", "<i4", (1,)),
    )


def nbytes(arrays):
    return sum(int(np.prod(shape)) * np.dtype(dtype).itemsize for _, dtype, shape in arrays)


def width(q):
    """The first layer's width of integer arrays as quantise gives them."""
    return q["w1"].shape[1]


def quantise(layers, outputscale, perspectives=1, activation=CLIPPED):
    """Float layers (w1 [h1][INPUTS], b1, then per bucket w2 [B][h2][P*h1],
    b2 [B][h2], w3 [B][H3][h2], b3 [B][H3], w4 [B][H3], b4 [B]) as the
    integer arrays the file stores, the stacks' with the bucket first; the
    width h1 is w1's, h2 is w2's, P the perspectives."""
    w1, b1, w2, b2, w3, b3, w4, b4 = [np.asarray(a, dtype=np.float64) for a in layers]
    buckets = len(w2)

    def r(a, scale, lo, hi, dtype):
        return np.clip(np.round(a * scale), lo, hi).astype(dtype)

    return {
        "w1": r(w1.T, ACTIVATION, -W1LIMIT * ACTIVATION, W1LIMIT * ACTIVATION, np.int16),  # [INPUTS][H1]
        "b1": r(b1, ACTIVATION, -B1LIMIT * ACTIVATION, B1LIMIT * ACTIVATION, np.int16),
        "w2": r(w2, WEIGHT, -127, 127, np.int8),
        "b2": r(b2, ACTIVATION * WEIGHT, -BLIMIT, BLIMIT, np.int32),
        "w3": r(w3, WEIGHT, -127, 127, np.int8),
        "b3": r(b3, ACTIVATION * WEIGHT, -BLIMIT, BLIMIT, np.int32),
        "w4": r(w4.reshape(buckets, H3), WEIGHT, -127, 127, np.int8),
        "b4": r(b4.reshape(buckets, 1), ACTIVATION * WEIGHT, -BLIMIT, BLIMIT, np.int32),
        "outputscale": int(outputscale),
        "buckets": buckets,
        "perspectives": int(perspectives),
        "activation": int(activation),
    }


def second(q):
    """The second layer's width of integer arrays as quantise gives them."""
    return q["w2"].shape[1]


def version(q):
    """The oldest version that holds the network: 1 for one bucket, 2 for
    more, 3 for what only version 3 has (two perspectives, the squared
    activation, a second layer of 16, a first layer over 512)."""
    if q.get("perspectives", 1) != 1 or q.get("activation", CLIPPED) != CLIPPED or second(q) != H2 or width(q) > MAXH1:
        return VERSION_PERSPECTIVES
    return VERSION if q["buckets"] == 1 else VERSION_BUCKETS


def encode(q):
    """The file's bytes in the oldest version that holds them; the header's
    layer widths are the arrays'."""
    buckets = q["buckets"]
    h1, h2, v = width(q), second(q), version(q)
    perspectives = q.get("perspectives", 1)
    checkwidth(h1, v)
    if h2 not in SECONDWIDTHS:
        raise ValueError("second layer %d: 16 or 32" % h2)
    header = struct.pack("<9I", v, INPUTS, h1, h2, H3, 1, ACTIVATION, WEIGHT, q["outputscale"])
    if v != VERSION:
        header += struct.pack("<I", buckets)
    if v == VERSION_PERSPECTIVES:
        header += struct.pack("<2I", perspectives, q.get("activation", CLIPPED))
    body = MAGIC + header
    for name, dtype, shape in first(h1):
        body += q[name].astype(dtype).reshape(shape).tobytes()
    for b in range(buckets):
        for name, dtype, shape in stack(h1, h2, perspectives):
            body += q[name][b].astype(dtype).reshape(shape).tobytes()
    return body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF)


def write(path, q):
    data = encode(q)
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


def read(path):
    """A file of any version and any width the engine takes; a version 1
    file as one bucket."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != MAGIC:
        raise ValueError("bad magic")
    if len(data) < 8 + 36:
        raise ValueError("truncated: shorter than the header")
    fields = struct.unpack_from("<9I", data, 8)
    v, h1, h2 = fields[0], fields[2], fields[3]
    seconds = SECONDWIDTHS if v == VERSION_PERSPECTIVES else (H2,)
    if v not in (VERSION, VERSION_BUCKETS, VERSION_PERSPECTIVES) or h2 not in seconds:
        raise ValueError("unexpected version or sizes %r" % (fields[:6],))
    if (fields[1], fields[4], fields[5]) != (INPUTS, H3, 1):
        raise ValueError("unexpected version or sizes %r" % (fields[:6],))
    checkwidth(h1, v)
    at = 8 + 36
    buckets, perspectives, activation = 1, 1, CLIPPED
    if v != VERSION:
        if len(data) < at + 4:
            raise ValueError("truncated: shorter than the header")
        buckets = struct.unpack_from("<I", data, at)[0]
        at += 4
        if not 1 <= buckets <= MAXBUCKETS:
            raise ValueError("bad bucket count %d" % buckets)
    if v == VERSION_PERSPECTIVES:
        if len(data) < at + 8:
            raise ValueError("truncated: shorter than the header")
        perspectives, activation = struct.unpack_from("<2I", data, at)
        at += 8
        if perspectives not in (1, 2) or activation not in (CLIPPED, SQUARED):
            raise ValueError("bad perspectives %d or activation %d" % (perspectives, activation))
    expected = at + nbytes(first(h1)) + buckets * nbytes(stack(h1, h2, perspectives)) + 4
    if len(data) != expected:
        raise ValueError("%d bytes, %d expected for %d buckets of width %d" % (len(data), expected, buckets, h1))
    if zlib.crc32(data[:-4]) & 0xFFFFFFFF != struct.unpack_from("<I", data, len(data) - 4)[0]:
        raise ValueError("bad checksum")
    q = {"outputscale": fields[8], "buckets": buckets, "perspectives": perspectives, "activation": activation}

    def take(dtype, shape):
        nonlocal at
        n = int(np.prod(shape))
        a = np.frombuffer(data, dtype=dtype, count=n, offset=at).reshape(shape)
        at += n * np.dtype(dtype).itemsize
        return a

    for name, dtype, shape in first(h1):
        q[name] = take(dtype, shape)
    stacks = [{name: take(dtype, shape) for name, dtype, shape in stack(h1, h2, perspectives)} for _ in range(buckets)]
    for name, _, _ in stack(h1, h2, perspectives):
        q[name] = np.stack([s[name] for s in stacks])
    return q


def pieces(x):
    """The pieces on the board of inputs x [N][INPUTS] of 0/1."""
    return np.asarray(x).sum(axis=1).astype(np.int64)


def integer_first(q, x):
    """The integer first layer's activations of the mover's inputs x, the
    opponent's beside them for two perspectives."""

    def view(x):
        acc = (x.astype(np.int64) @ q["w1"].astype(np.int64)) + q["b1"].astype(np.int64)
        acc = ((acc + 32768) % 65536) - 32768  # 16-bit sums (never wrap in a loaded file)
        c = np.clip(acc, 0, ACTIVATION)
        return c * c // 128 if q.get("activation", CLIPPED) == SQUARED else c

    if q.get("perspectives", 1) == 2:
        return np.concatenate([view(x), view(np.asarray(x)[:, OPPONENT])], axis=1)
    return view(x)


def integer_output(q, x):
    """The engine's integer pass on inputs x [N][INPUTS] of 0/1, each
    position with its bucket's stack: engine units, truncated towards zero
    as the engine divides."""
    a1 = integer_first(q, x)
    shift = WEIGHT.bit_length() - 1
    which = bucket(pieces(x), q["buckets"])
    out = np.zeros(len(x), dtype=np.int64)
    for b in range(q["buckets"]):
        rows = which == b
        a = a1[rows]
        for w, bias in (("w2", "b2"), ("w3", "b3")):
            a = np.clip((a @ q[w][b].astype(np.int64).T + q[bias][b].astype(np.int64)) >> shift, 0, ACTIVATION)
        out[rows] = a @ q["w4"][b].astype(np.int64) + int(q["b4"][b][0])
    scaled = out * q["outputscale"]
    unit = ACTIVATION * WEIGHT
    return np.where(scaled >= 0, scaled // unit, -((-scaled) // unit))


def float_first(w1, b1, x, perspectives=1, activation=CLIPPED):
    """The float first layer's activations, as integer_first's."""

    def view(x):
        t = np.clip(x @ w1.T + b1, 0, 1)
        return t * t * (ACTIVATION / 128) if activation == SQUARED else t

    if perspectives == 2:
        return np.concatenate([view(x), view(np.asarray(x)[:, OPPONENT])], axis=1)
    return view(x)


def float_output(layers, outputscale, x, perspectives=1, activation=CLIPPED):
    """The trainer's float model on inputs x, in engine units, each
    position with its bucket's stack (layers as quantise takes them)."""
    w1, b1, w2, b2, w3, b3, w4, b4 = [np.asarray(a, dtype=np.float64) for a in layers]
    buckets = len(w2)
    which = bucket(pieces(x), buckets)
    a1 = float_first(w1, b1, x, perspectives, activation)
    out = np.zeros(len(x))
    for b in range(buckets):
        rows = which == b
        a = np.clip(a1[rows] @ w2[b].T + b2[b], 0, 1)
        a = np.clip(a @ w3[b].T + b3[b], 0, 1)
        out[rows] = a @ w4[b].reshape(-1) + b4[b].reshape(-1)[0]
    return out * outputscale
