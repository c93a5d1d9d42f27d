"""The engine's network file (docs/network-format.md) and the integer
model's layout, with numpy only: written by the exporter, read back by the
tests."""
import struct
import zlib

import numpy as np

MAGIC = b"TOLMNET\0"
VERSION = 1
INPUTS, H1, H2, H3 = 128, 128, 32, 32
ACTIVATION = 127  # 1.0 of an activation
WEIGHT = 64  # 1.0 of a later layer's weight
MAXPIECES = 24
# The first layer's float weights stay inside this bound, so that the
# bias and a row per piece add up inside 16 bits (24 * 10 * 127 < 32767).
W1LIMIT = 10.0
B1LIMIT = 2.0
# A later layer's weight fits int8 at WEIGHT to 1.0.
WLIMIT = 127 / WEIGHT


def quantise(layers, outputscale):
    """Float layers (w1 [H1][INPUTS], b1, w2 [H2][H1], b2, w3, b3, w4 [1][H3],
    b4) as the integer arrays the file stores."""
    w1, b1, w2, b2, w3, b3, w4, b4 = [np.asarray(a, dtype=np.float64) for a in layers]
    def r(a, scale, lo, hi, dtype):
        return np.clip(np.round(a * scale), lo, hi).astype(dtype)
    return {
        "w1": r(w1.T, ACTIVATION, -W1LIMIT * ACTIVATION, W1LIMIT * ACTIVATION, np.int16),  # [INPUTS][H1]
        "b1": r(b1, ACTIVATION, -B1LIMIT * ACTIVATION, B1LIMIT * ACTIVATION, np.int16),
        "w2": r(w2, WEIGHT, -127, 127, np.int8),
        "b2": r(b2, ACTIVATION * WEIGHT, -2**31, 2**31 - 1, np.int32),
        "w3": r(w3, WEIGHT, -127, 127, np.int8),
        "b3": r(b3, ACTIVATION * WEIGHT, -2**31, 2**31 - 1, np.int32),
        "w4": r(w4.reshape(-1), WEIGHT, -127, 127, np.int8),
        "b4": r(b4.reshape(-1), ACTIVATION * WEIGHT, -2**31, 2**31 - 1, np.int32),
        "outputscale": int(outputscale),
    }


def encode(q):
    body = MAGIC + struct.pack("<9I", VERSION, INPUTS, H1, H2, H3, 1, ACTIVATION, WEIGHT, q["outputscale"])
    for name in ("w1", "b1", "w2", "b2", "w3", "b3", "w4", "b4"):
        body += q[name].astype(q[name].dtype.newbyteorder("<")).tobytes()
    return body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF)


def write(path, q):
    data = encode(q)
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


def read(path):
    data = open(path, "rb").read()
    if data[:8] != MAGIC:
        raise ValueError("bad magic")
    fields = struct.unpack_from("<9I", data, 8)
    if fields[:6] != (VERSION, INPUTS, H1, H2, H3, 1):
        raise ValueError("unexpected version or sizes %r" % (fields[:6],))
    if zlib.crc32(data[:-4]) & 0xFFFFFFFF != struct.unpack_from("<I", data, len(data) - 4)[0]:
        raise ValueError("bad checksum")
    at = 8 + 36
    q = {"outputscale": fields[8]}
    for name, dtype, shape in (("w1", "<i2", (INPUTS, H1)), ("b1", "<i2", (H1,)), ("w2", "i1", (H2, H1)),
                               ("b2", "<i4", (H2,)), ("w3", "i1", (H3, H2)), ("b3", "<i4", (H3,)),
                               ("w4", "i1", (H3,)), ("b4", "<i4", (1,))):
        n = int(np.prod(shape))
        a = np.frombuffer(data, dtype=dtype, count=n, offset=at).reshape(shape)
        at += n * np.dtype(dtype).itemsize
        q[name] = a
    return q


def integer_output(q, x):
    """The engine's integer pass on inputs x [N][INPUTS] of 0/1: engine
    units, truncated towards zero as the engine divides."""
    acc = (x.astype(np.int64) @ q["w1"].astype(np.int64)) + q["b1"].astype(np.int64)
    acc = ((acc + 32768) % 65536) - 32768  # 16-bit sums (never wrap in a loaded file)
    a = np.clip(acc, 0, ACTIVATION)
    shift = WEIGHT.bit_length() - 1
    for w, b in (("w2", "b2"), ("w3", "b3")):
        a = np.clip((a @ q[w].astype(np.int64).T + q[b].astype(np.int64)) >> shift, 0, ACTIVATION)
    out = a @ q["w4"].astype(np.int64) + int(q["b4"][0])
    scaled = out * q["outputscale"]
    unit = ACTIVATION * WEIGHT
    return np.where(scaled >= 0, scaled // unit, -((-scaled) // unit))


def float_output(layers, outputscale, x):
    """The trainer's float model on inputs x, in engine units."""
    w1, b1, w2, b2, w3, b3, w4, b4 = [np.asarray(a, dtype=np.float64) for a in layers]
    a = np.clip(x @ w1.T + b1, 0, 1)
    a = np.clip(a @ w2.T + b2, 0, 1)
    a = np.clip(a @ w3.T + b3, 0, 1)
    return (a @ w4.reshape(-1) + b4.reshape(-1)[0]) * outputscale
