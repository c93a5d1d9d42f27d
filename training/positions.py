"""Self-play position files (the format the self-play tool writes) and the
network's inputs, with numpy only."""
import numpy as np

MAGIC = b"TOLMPOS\0"
RECORD = np.dtype(
    [
        ("bm", "<u4"),
        ("bk", "<u4"),
        ("wm", "<u4"),
        ("wk", "<u4"),
        ("side", "u1"),
        ("result", "i1"),
        ("value", "<i2"),
        ("db", "u1"),
        ("ply", "u1"),
        ("game", "<u2"),
    ]
)
assert RECORD.itemsize == 24


def read(path):
    with open(path, "rb") as f:
        header = f.read(16)
        if len(header) < 16 or header[:8] != MAGIC:
            raise ValueError("%s: not a position file" % path)
        version, size = np.frombuffer(header[8:], dtype="<u4")
        if version != 1 or size != RECORD.itemsize:
            raise ValueError("%s: version %d, record size %d" % (path, version, size))
        data = f.read()
    whole = len(data) // RECORD.itemsize * RECORD.itemsize  # a record cut short by a stop is left out
    return np.frombuffer(data[:whole], dtype=RECORD)


def write(path, records):
    with open(path, "wb") as f:
        f.write(MAGIC + np.array([1, RECORD.itemsize], dtype="<u4").tobytes())
        f.write(np.asarray(records, dtype=RECORD).tobytes())


def reverse32(x):
    x = x.astype(np.uint32)
    x = ((x >> 1) & 0x55555555) | ((x & 0x55555555) << 1)
    x = ((x >> 2) & 0x33333333) | ((x & 0x33333333) << 2)
    x = ((x >> 4) & 0x0F0F0F0F) | ((x & 0x0F0F0F0F) << 4)
    x = ((x >> 8) & 0x00FF00FF) | ((x & 0x00FF00FF) << 8)
    return ((x >> 16) | (x << 16)).astype(np.uint32)


def planes(records):
    """The four bitboards from the mover's view [N][4]: its men, its kings,
    the opponent's men and kings; the board turned round for white."""
    white = records["side"] == 1
    own_m = np.where(white, reverse32(records["wm"]), records["bm"])
    own_k = np.where(white, reverse32(records["wk"]), records["bk"])
    opp_m = np.where(white, reverse32(records["bm"]), records["wm"])
    opp_k = np.where(white, reverse32(records["bk"]), records["wk"])
    return np.stack([own_m, own_k, opp_m, opp_k], axis=1).astype(np.uint32)


def inputs(p):
    """0/1 inputs [N][128] from planes [N][4]: input 32*plane + bit."""
    bits = (p[:, :, None] >> np.arange(32, dtype=np.uint32)) & 1
    return bits.reshape(len(p), 128).astype(np.float32)
