"""The engine's network file (docs/network-format.md) and the integer
model's layout, with numpy only: written by the exporter, read back by the
tests."""
import struct
import zlib

import numpy as np

MAGIC = b"TOLMNET\0"
VERSION = 1  # one stack after the first layer
VERSION_BUCKETS = 2  # a bucket count in the header, that many stacks
MAXBUCKETS = 8
# The first layer's width is the file's: a multiple of H1STEP up to MAXH1;
# H1 is the trainer's default. The other sizes are fixed.
INPUTS, H1, H2, H3 = 128, 128, 32, 32
H1STEP, MAXH1 = 32, 512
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


def widthallowed(h1):
    """Whether the engine takes a first layer this wide."""
    return H1STEP <= h1 <= MAXH1 and h1 % H1STEP == 0


def checkwidth(h1):
    """Refuses, as the engine's loader does, a first layer it cannot take."""
    if not widthallowed(h1):
        raise ValueError("first layer %d: a multiple of %d from %d to %d" % (h1, H1STEP, H1STEP, MAXH1))


def first(h1):
    """The first layer's arrays, in the file's order, for width h1."""
    return (("w1", "<i2", (INPUTS, h1)), ("b1", "<i2", (h1,)))


def stack(h1):
    """One stack's arrays, in the file's order, after a first layer of
    width h1."""
    return (
        ("w2", "i1", (H2, h1)),
        ("b2", "<i4", (H2,)),
        ("w3", "i1", (H3, H2)),
        ("b3", "<i4", (H3,)),
        ("w4", "i1", (H3,)),
        ("b4", "<i4", (1,)),
    )


def nbytes(arrays):
    return sum(int(np.prod(shape)) * np.dtype(dtype).itemsize for _, dtype, shape in arrays)


def width(q):
    """The first layer's width of integer arrays as quantise gives them."""
    return q["w1"].shape[1]


def quantise(layers, outputscale):
    """Float layers (w1 [h1][INPUTS], b1, then per bucket w2 [B][H2][h1],
    b2 [B][H2], w3 [B][H3][H2], b3 [B][H3], w4 [B][H3], b4 [B]) as the
    integer arrays the file stores, the stacks' with the bucket first; the
    width h1 is w1's."""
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
    }


def encode(q):
    """The file's bytes: version 1 for one bucket, version 2 for more; the
    header's first layer is the arrays' width."""
    buckets = q["buckets"]
    h1 = width(q)
    checkwidth(h1)
    header = struct.pack(
        "<9I", VERSION if buckets == 1 else VERSION_BUCKETS, INPUTS, h1, H2, H3, 1, ACTIVATION, WEIGHT, q["outputscale"]
    )
    if buckets > 1:
        header += struct.pack("<I", buckets)
    body = MAGIC + header
    for name, dtype, shape in first(h1):
        body += q[name].astype(dtype).reshape(shape).tobytes()
    for b in range(buckets):
        for name, dtype, shape in stack(h1):
            body += q[name][b].astype(dtype).reshape(shape).tobytes()
    return body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF)


def write(path, q):
    data = encode(q)
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


def read(path):
    """A file of either version and any width the engine takes; a version
    1 file as one bucket."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != MAGIC:
        raise ValueError("bad magic")
    if len(data) < 8 + 36:
        raise ValueError("truncated: shorter than the header")
    fields = struct.unpack_from("<9I", data, 8)
    h1 = fields[2]
    if fields[0] not in (VERSION, VERSION_BUCKETS) or (fields[1],) + fields[3:6] != (INPUTS, H2, H3, 1):
        raise ValueError("unexpected version or sizes %r" % (fields[:6],))
    checkwidth(h1)
    at = 8 + 36
    buckets = 1
    if fields[0] == VERSION_BUCKETS:
        if len(data) < at + 4:
            raise ValueError("truncated: shorter than the header")
        buckets = struct.unpack_from("<I", data, at)[0]
        at += 4
        if not 1 <= buckets <= MAXBUCKETS:
            raise ValueError("bad bucket count %d" % buckets)
    expected = at + nbytes(first(h1)) + buckets * nbytes(stack(h1)) + 4
    if len(data) != expected:
        raise ValueError("%d bytes, %d expected for %d buckets of width %d" % (len(data), expected, buckets, h1))
    if zlib.crc32(data[:-4]) & 0xFFFFFFFF != struct.unpack_from("<I", data, len(data) - 4)[0]:
        raise ValueError("bad checksum")
    q = {"outputscale": fields[8], "buckets": buckets}

    def take(dtype, shape):
        nonlocal at
        n = int(np.prod(shape))
        a = np.frombuffer(data, dtype=dtype, count=n, offset=at).reshape(shape)
        at += n * np.dtype(dtype).itemsize
        return a

    for name, dtype, shape in first(h1):
        q[name] = take(dtype, shape)
    stacks = [{name: take(dtype, shape) for name, dtype, shape in stack(h1)} for _ in range(buckets)]
    for name, _, _ in stack(h1):
        q[name] = np.stack([s[name] for s in stacks])
    return q


def pieces(x):
    """The pieces on the board of inputs x [N][INPUTS] of 0/1."""
    return np.asarray(x).sum(axis=1).astype(np.int64)


def integer_output(q, x):
    """The engine's integer pass on inputs x [N][INPUTS] of 0/1, each
    position with its bucket's stack: engine units, truncated towards zero
    as the engine divides."""
    acc = (x.astype(np.int64) @ q["w1"].astype(np.int64)) + q["b1"].astype(np.int64)
    acc = ((acc + 32768) % 65536) - 32768  # 16-bit sums (never wrap in a loaded file)
    a1 = np.clip(acc, 0, ACTIVATION)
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


def float_output(layers, outputscale, x):
    """The trainer's float model on inputs x, in engine units, each
    position with its bucket's stack (layers as quantise takes them)."""
    w1, b1, w2, b2, w3, b3, w4, b4 = [np.asarray(a, dtype=np.float64) for a in layers]
    buckets = len(w2)
    which = bucket(pieces(x), buckets)
    a1 = np.clip(x @ w1.T + b1, 0, 1)
    out = np.zeros(len(x))
    for b in range(buckets):
        rows = which == b
        a = np.clip(a1[rows] @ w2[b].T + b2[b], 0, 1)
        a = np.clip(a @ w3[b].T + b3[b], 0, 1)
        out[rows] = a @ w4[b].reshape(-1) + b4[b].reshape(-1)[0]
    return out * outputscale
