"""The trainer's network file and its buckets: the rule's worked values,
files of both versions written and read back, the integer and float
references against slow per-position ones, and the torch model's gather
against the same; and its split of the games into training and
validation. Run by netfile_test."""
import os
import sys
import tempfile
import unittest

import numpy as np
import torch

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "training"))
import netfile  # noqa: E402
import positions  # noqa: E402
import train  # noqa: E402

H1, H2, H3 = netfile.H1, netfile.H2, netfile.H3


def randomlayers(rng, buckets, width=H1, perspectives=1, second=H2):
    """Float layers as quantise takes them, with weights the file holds."""
    return [
        rng.uniform(-0.5, 0.5, (width, netfile.INPUTS)),
        rng.uniform(-0.2, 0.5, width),
        rng.uniform(-0.3, 0.3, (buckets, second, perspectives * width)),
        rng.uniform(-0.3, 0.3, (buckets, second)),
        rng.uniform(-0.5, 0.5, (buckets, H3, second)),
        rng.uniform(-0.3, 0.3, (buckets, H3)),
        rng.uniform(-1, 1, (buckets, H3)),
        rng.uniform(-0.5, 0.5, buckets),
    ]


def randominputs(rng, count):
    """Inputs of random placements, every piece count from 2 to 24 in turn."""
    records = np.zeros(count, dtype=positions.RECORD)
    for i in range(count):
        bm, bk, wm, wk, side = train.randomposition(rng, 2 + i % 23)
        records[i] = (bm, bk, wm, wk, side, 0, 0, 0, 0, 0)
    return records, positions.inputs(positions.planes(records))


def slowfloat(layers, outputscale, x):
    """The float model one position at a time, its bucket counted out."""
    w1, b1, w2, b2, w3, b3, w4, b4 = layers
    buckets = len(w2)
    out = []
    for row in x:
        n = int(sum(row))
        b = min(buckets - 1, (n - 1) * buckets // 24)
        a = np.clip(w1 @ row + b1, 0, 1)
        a = np.clip(w2[b] @ a + b2[b], 0, 1)
        a = np.clip(w3[b] @ a + b3[b], 0, 1)
        out.append((w4[b] @ a + b4[b]) * outputscale)
    return np.array(out)


def slowinteger(q, x):
    """The engine's integer pass one position at a time, with the stack of
    its bucket counted out."""
    out = []
    for row in x.astype(np.int64):
        n = int(row.sum())
        b = min(q["buckets"] - 1, (n - 1) * q["buckets"] // 24)
        a = np.clip(q["w1"].astype(np.int64).T @ row + q["b1"], 0, 127)
        a = np.clip((q["w2"][b].astype(np.int64) @ a + q["b2"][b]) >> 6, 0, 127)
        a = np.clip((q["w3"][b].astype(np.int64) @ a + q["b3"][b]) >> 6, 0, 127)
        v = int(q["w4"][b].astype(np.int64) @ a + q["b4"][b][0]) * q["outputscale"]
        out.append(v // 8128 if v >= 0 else -(-v // 8128))
    return np.array(out)


def flipped(records):
    """The same positions with the other side to move: their planes are the
    opponent's view of the originals'."""
    other = records.copy()
    other["side"] ^= 1
    return other


def slowthird(layers, q, records, perspectives, activation):
    """Version 3's float model and integer pass one position at a time: the
    opponent's view from the planes of the position with the other side to
    move, the squared activation written out."""
    w1, b1, w2, b2, w3, b3, w4, b4 = layers
    buckets = len(w2)
    mover = positions.inputs(positions.planes(records))
    opponent = positions.inputs(positions.planes(flipped(records)))
    floats, ints = [], []
    for row, other in zip(mover, opponent):
        n = int(sum(row))
        b = min(buckets - 1, (n - 1) * buckets // 24)
        views = [row, other][:perspectives]

        def first(v):
            t = np.clip(w1 @ v + b1, 0, 1)
            return t * t * 127 / 128 if activation == netfile.SQUARED else t

        a = np.concatenate([first(v) for v in views])
        a = np.clip(w2[b] @ a + b2[b], 0, 1)
        a = np.clip(w3[b] @ a + b3[b], 0, 1)
        floats.append((w4[b] @ a + b4[b]) * 400)

        def firstint(v):
            c = np.clip(q["w1"].astype(np.int64).T @ v.astype(np.int64) + q["b1"], 0, 127)
            return c * c // 128 if activation == netfile.SQUARED else c

        a = np.concatenate([firstint(v) for v in views])
        a = np.clip((q["w2"][b].astype(np.int64) @ a + q["b2"][b]) >> 6, 0, 127)
        a = np.clip((q["w3"][b].astype(np.int64) @ a + q["b3"][b]) >> 6, 0, 127)
        v = int(q["w4"][b].astype(np.int64) @ a + q["b4"][b][0]) * 400
        ints.append(v // 8128 if v >= 0 else -(-v // 8128))
    return np.array(floats), np.array(ints)


def loadmodel(net, layers):
    """The torch model with the float layers' weights."""
    with torch.no_grad():
        for layer, w, b in ((net.l1, 0, 1), (net.l2, 2, 3), (net.l3, 4, 5), (net.l4, 6, 7)):
            layer.weight.copy_(torch.from_numpy(layers[w].reshape(layer.weight.shape)))
            layer.bias.copy_(torch.from_numpy(layers[b].reshape(-1)))


class ThirdVersion(unittest.TestCase):
    # (width, buckets, perspectives, second layer, activation)
    CASES = (
        (128, 1, 2, 32, netfile.CLIPPED),
        (256, 4, 2, 16, netfile.SQUARED),
        (64, 2, 1, 16, netfile.CLIPPED),
        (96, 1, 1, 32, netfile.SQUARED),
        (1024, 2, 2, 16, netfile.SQUARED),
    )

    def test_files_round_trip_at_their_size(self):
        rng = np.random.default_rng(21)
        with tempfile.TemporaryDirectory() as folder:
            for width, buckets, views, h2, activation in self.CASES:
                what = (width, buckets, views, h2, activation)
                q = netfile.quantise(randomlayers(rng, buckets, width, views, h2), 400, views, activation)
                path = os.path.join(folder, "v3.net")
                size = netfile.write(path, q)
                stack = h2 * views * width + 4 * h2 + 32 * h2 + 128 + 32 + 4
                self.assertEqual(size, 56 + 258 * width + buckets * stack + 4, what)
                with open(path, "rb") as f:
                    data = f.read()
                header = [int.from_bytes(data[8 + 4 * i : 12 + 4 * i], "little") for i in range(12)]
                self.assertEqual(header, [3, 128, width, h2, 32, 1, 127, 64, 400, buckets, views, activation], what)
                back = netfile.read(path)
                self.assertEqual(
                    (back["perspectives"], back["activation"], netfile.second(back)), (views, activation, h2)
                )
                for name in ("w1", "b1", "w2", "b2", "w3", "b3", "w4", "b4"):
                    self.assertTrue(np.array_equal(back[name], q[name]), (what, name))
                self.assertEqual(netfile.encode(back), data)
        # What the old versions hold is still written in them.
        old = netfile.encode(netfile.quantise(randomlayers(rng, 4), 400, 1, netfile.CLIPPED))
        self.assertEqual(int.from_bytes(old[8:12], "little"), 2)

    def test_references_and_the_model_agree_with_a_slow_pass(self):
        rng = np.random.default_rng(22)
        records, x = randominputs(rng, 300)
        opponent = positions.inputs(positions.planes(flipped(records)))
        self.assertTrue(np.array_equal(x[:, netfile.OPPONENT], opponent))
        for width, buckets, views, h2, activation in self.CASES:
            what = (width, buckets, views, h2, activation)
            layers = randomlayers(rng, buckets, width, views, h2)
            q = netfile.quantise(layers, 400, views, activation)
            slowf, slowi = slowthird(layers, q, records, views, activation)
            self.assertTrue(np.allclose(netfile.float_output(layers, 400, x, views, activation), slowf), what)
            self.assertTrue(np.array_equal(netfile.integer_output(q, x), slowi), what)
            net = train.Net(buckets, width, perspectives=views, second=h2, activation=activation)
            loadmodel(net, layers)
            bucket = torch.from_numpy(train.bucketof(positions.planes(records), buckets))
            with torch.no_grad():
                model = net(torch.from_numpy(x), bucket).double().numpy() * 400
            self.assertLess(np.max(np.abs(model - slowf)), 1e-2, what)  # float32 sums of up to 2048 terms
            quantised = train.Net(buckets, width, True, views, h2, activation)
            quantised.initfrom(q)
            with torch.no_grad():
                model = quantised(torch.from_numpy(x), bucket).double().numpy() * 400
            # The integer pass but for its last division, which drops less
            # than one unit.
            self.assertLess(np.max(np.abs(model - slowi)), 1.0, what)

    def test_one_perspective_starts_two_without_changing_a_score(self):
        rng = np.random.default_rng(23)
        records, x = randominputs(rng, 300)
        for activation, h2 in ((netfile.CLIPPED, 32), (netfile.SQUARED, 16)):
            q = netfile.quantise(randomlayers(rng, 2, 128, 1, h2), 400, 1, activation)
            net = train.Net(2, 256, perspectives=2, second=h2, activation=activation)
            net.initfrom(q)
            again = net.quantised_file(400)
            self.assertEqual(again["perspectives"], 2)
            self.assertTrue(np.array_equal(netfile.integer_output(again, x), netfile.integer_output(q, x)))
        with self.assertRaisesRegex(ValueError, "two perspectives cannot start one of one"):
            train.Net(1, 128).initfrom(netfile.quantise(randomlayers(rng, 1, 128, 2), 400, 2))
        with self.assertRaisesRegex(ValueError, "same second layer and activation"):
            train.Net(1, 128, second=16).initfrom(netfile.quantise(randomlayers(rng, 1, 128), 400))


class Split(unittest.TestCase):
    def test_a_game_played_again_stays_on_one_side_and_no_seen_position_validates(self):
        # The engine plays the same game again whenever a start repeats:
        # here every game comes twice, under another number and in another
        # file, and every other game shares a middle position with the next.
        rng = np.random.default_rng(5)
        games = []
        for number in range(1, 301):
            g = np.zeros(6, dtype=positions.RECORD)
            for i in range(6):
                bm, bk, wm, wk, side = train.randomposition(rng, 4 + (number + i) % 20)
                g[i] = (bm, bk, wm, wk, side, 0, 0, 0, i, number)
            games.append(g)
        for a, b in zip(games[0::2], games[1::2]):
            b[3] = a[2]
            b[3]["game"] = b[0]["game"]
        again = [g.copy() for g in reversed(games)]
        for g in again:
            g["game"] += 1000
        with tempfile.TemporaryDirectory() as folder:
            paths = [os.path.join(folder, "one.pos"), os.path.join(folder, "two.pos")]
            positions.write(paths[0], np.concatenate(games))
            positions.write(paths[1], np.concatenate(again))
            trained, valid, seen = train.load(paths, 0.5, 3)
        self.assertEqual(len(trained) + len(valid) + seen, 2 * 300 * 6)
        self.assertGreater(len(valid), 600)
        self.assertGreater(seen, 0)
        self.assertFalse(np.isin(train.positionkey(valid), train.positionkey(trained)).any())
        numbers = set(trained["game"].tolist())
        for number in range(1, 301):
            self.assertEqual(number in numbers, number + 1000 in numbers, number)
            whole = sum(trained["game"] == number) in (0, 6)
            self.assertTrue(whole, "game %d split" % number)


class Merge(unittest.TestCase):
    def test_a_repeated_position_trains_once_with_its_mean_targets(self):
        rng = np.random.default_rng(31)
        records, _ = randominputs(rng, 50)
        records["value"] = rng.integers(-500, 500, len(records))
        records["result"] = rng.integers(-1, 2, len(records))
        # Positions 0-9 again, 3 twice more, and 7 with the other side to
        # move: another position.
        again = np.concatenate([records, records[:10], records[3:4], records[3:4], flipped(records[7:8])])
        again["value"][50:] = rng.integers(-500, 500, len(again) - 50)
        planes, value, result, _ = train.tensors(again, 1, merge=True)
        self.assertEqual(len(planes), 51)
        # In the order they first came: the original 50, then the flipped one.
        self.assertTrue(np.array_equal(planes[:50].numpy(), positions.planes(records).astype(np.int64)))
        copies = {i: [i] for i in range(50)}
        for k in range(10):
            copies[k].append(50 + k)
        copies[3] += [60, 61]
        for i, rows in copies.items():
            self.assertAlmostEqual(value[i].item(), again["value"][rows].mean(), places=3)
            self.assertAlmostEqual(result[i].item(), ((again["result"][rows] + 1) / 2).mean(), places=5)
        kept = train.tensors(again, 1, merge=False)
        self.assertEqual(len(kept[0]), len(again))


class Buckets(unittest.TestCase):
    def test_worked_values(self):
        cases = {
            1: {2: 0, 24: 0},
            2: {12: 0, 13: 1},
            3: {8: 0, 9: 1, 16: 1, 17: 2},
            4: {2: 0, 6: 0, 7: 1, 12: 1, 13: 2, 18: 2, 19: 3, 24: 3},
            5: {5: 0, 6: 1, 20: 3, 21: 4, 24: 4},
            8: {3: 0, 4: 1, 21: 6, 22: 7, 24: 7},
        }
        for buckets, table in cases.items():
            for n, expected in table.items():
                self.assertEqual(int(netfile.bucket(n, buckets)), expected, (buckets, n))
                self.assertEqual(int(netfile.bucket(np.array([n]), buckets)[0]), expected, (buckets, n))
        self.assertEqual(int(netfile.bucket(0, 4)), 0, "no piece counts as one")

    def test_the_trainers_piece_count_is_the_inputs(self):
        rng = np.random.default_rng(1)
        records, x = randominputs(rng, 300)
        for buckets in (1, 4, 7):
            self.assertTrue(
                np.array_equal(
                    train.bucketof(positions.planes(records), buckets), netfile.bucket(netfile.pieces(x), buckets)
                )
            )


class Files(unittest.TestCase):
    def test_both_versions_round_trip(self):
        rng = np.random.default_rng(2)
        with tempfile.TemporaryDirectory() as folder:
            for buckets in (1, 2, 4, 8):
                q = netfile.quantise(randomlayers(rng, buckets), 400)
                path = os.path.join(folder, "%d.net" % buckets)
                size = netfile.write(path, q)
                with open(path, "rb") as f:
                    data = f.read()
                version = int.from_bytes(data[8:12], "little")
                if buckets == 1:
                    self.assertEqual((version, size), (1, 38484))
                else:
                    self.assertEqual((version, int.from_bytes(data[44:48], "little")), (2, buckets))
                    self.assertEqual(size, 48 + 33024 + buckets * 5412 + 4)
                back = netfile.read(path)
                self.assertEqual(back["buckets"], buckets)
                for name in ("w1", "b1", "w2", "b2", "w3", "b3", "w4", "b4"):
                    self.assertTrue(np.array_equal(back[name], q[name]), (buckets, name))
                self.assertEqual(netfile.encode(back), data)

    def test_every_width_round_trips_at_its_size(self):
        rng = np.random.default_rng(8)
        # (width, buckets): the file's size, worked out.
        worked = {
            (32, 1): 10644,
            (64, 2): 23292,
            (128, 1): 38484,
            (128, 4): 54724,
            (256, 1): 75604,
            (256, 2): 85116,
            (256, 4): 104132,
            (288, 3): 105952,
            (512, 8): 273748,
        }
        with tempfile.TemporaryDirectory() as folder:
            for (width, buckets), expected in worked.items():
                q = netfile.quantise(randomlayers(rng, buckets, width), 400)
                path = os.path.join(folder, "%d-%d.net" % (width, buckets))
                self.assertEqual(netfile.write(path, q), expected, (width, buckets))
                with open(path, "rb") as f:
                    data = f.read()
                self.assertEqual(int.from_bytes(data[16:20], "little"), width)
                back = netfile.read(path)
                self.assertEqual((netfile.width(back), back["buckets"]), (width, buckets))
                for name in ("w1", "b1", "w2", "b2", "w3", "b3", "w4", "b4"):
                    self.assertTrue(np.array_equal(back[name], q[name]), (width, buckets, name))
                self.assertEqual(netfile.encode(back), data)

    def test_widths_the_engine_does_not_take_are_refused(self):
        rng = np.random.default_rng(9)
        data = netfile.encode(netfile.quantise(randomlayers(rng, 1, 64), 400))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "bad.net")
            for width in (0, 16, 100, 544, 1024):
                with open(path, "wb") as f:
                    f.write(data[:16] + width.to_bytes(4, "little") + data[20:])
                with self.assertRaisesRegex(ValueError, "first layer %d: a multiple of 32 from 32 to 512" % width):
                    netfile.read(path)
            # A width the engine takes that the size does not match.
            with open(path, "wb") as f:
                f.write(data[:16] + (96).to_bytes(4, "little") + data[20:])
            with self.assertRaisesRegex(ValueError, "expected for 1 buckets of width 96"):
                netfile.read(path)
        for width in (16, 100, 1056):
            with self.assertRaisesRegex(ValueError, "first layer %d" % width):
                netfile.encode(netfile.quantise(randomlayers(rng, 1, width), 400))
        # Over 512 only a version 3 file holds it.
        wide = netfile.encode(netfile.quantise(randomlayers(rng, 1, 544), 400))
        self.assertEqual(int.from_bytes(wide[8:12], "little"), 3)

    def test_damaged_files_are_refused(self):
        q = netfile.quantise(randomlayers(np.random.default_rng(3), 4), 400)
        data = netfile.encode(q)
        with tempfile.TemporaryDirectory() as folder:
            for what, bytes_, reason in (
                ("count 9", data[:44] + (9).to_bytes(4, "little") + data[48:], "bucket count"),
                ("count 3", data[:44] + (3).to_bytes(4, "little") + data[48:], "expected"),
                ("cut", data[:-1], "expected"),
                ("flipped", data[:100] + bytes([data[100] ^ 1]) + data[101:], "checksum"),
            ):
                path = os.path.join(folder, "bad.net")
                with open(path, "wb") as f:
                    f.write(bytes_)
                with self.assertRaisesRegex(ValueError, reason, msg=what):
                    netfile.read(path)

    def test_equal_stacks_score_as_one(self):
        rng = np.random.default_rng(4)
        one = randomlayers(rng, 1)
        _, x = randominputs(rng, 400)
        q1 = netfile.quantise(one, 400)
        for buckets in (2, 5, 8):
            many = one[:2] + [np.repeat(a, buckets, axis=0) for a in one[2:]]
            self.assertTrue(
                np.array_equal(netfile.integer_output(netfile.quantise(many, 400), x), netfile.integer_output(q1, x))
            )
            self.assertTrue(np.allclose(netfile.float_output(many, 400, x), netfile.float_output(one, 400, x)))


class Model(unittest.TestCase):
    def test_references_and_the_model_score_each_position_with_its_bucket(self):
        rng = np.random.default_rng(5)
        records, x = randominputs(rng, 460)
        for buckets, width in ((1, H1), (3, H1), (4, H1), (8, H1), (1, 256), (4, 64), (2, 512)):
            layers = randomlayers(rng, buckets, width)
            slow = slowfloat(layers, 400, x)
            self.assertTrue(np.allclose(netfile.float_output(layers, 400, x), slow), (buckets, width))
            q = netfile.quantise(layers, 400)
            self.assertTrue(np.array_equal(netfile.integer_output(q, x), slowinteger(q, x)), (buckets, width))
            net = train.Net(buckets, width)
            with torch.no_grad():
                net.l1.weight.copy_(torch.from_numpy(layers[0]))
                net.l1.bias.copy_(torch.from_numpy(layers[1]))
                net.l2.weight.copy_(torch.from_numpy(layers[2].reshape(buckets * H2, width)))
                net.l2.bias.copy_(torch.from_numpy(layers[3].reshape(-1)))
                net.l3.weight.copy_(torch.from_numpy(layers[4].reshape(buckets * H3, H2)))
                net.l3.bias.copy_(torch.from_numpy(layers[5].reshape(-1)))
                net.l4.weight.copy_(torch.from_numpy(layers[6]))
                net.l4.bias.copy_(torch.from_numpy(layers[7]))
                bucket = torch.from_numpy(train.bucketof(positions.planes(records), buckets))
                model = net(torch.from_numpy(x), bucket).double().numpy() * 400
            self.assertLess(np.max(np.abs(model - slow)), 1e-3, (buckets, width))
            for a, b in zip(net.layers(), layers):
                self.assertTrue(np.allclose(a, b, atol=1e-6), (buckets, width))

    def test_a_position_trains_its_own_bucket_only(self):
        rng = np.random.default_rng(6)
        records, x = randominputs(rng, 230)
        buckets = 4
        net = train.Net(buckets)
        which = train.bucketof(positions.planes(records), buckets)
        rows = which == 2
        out = net(torch.from_numpy(x[rows]), torch.from_numpy(which[rows]))
        out.sum().backward()
        for layer, width in ((net.l2, H2), (net.l3, H3), (net.l4, 1)):
            grad = layer.weight.grad.reshape(buckets, width, -1).abs().sum(dim=(1, 2))
            self.assertGreater(grad[2].item(), 0)
            self.assertEqual([grad[b].item() for b in (0, 1, 3)], [0, 0, 0])

    def test_a_one_bucket_file_starts_every_bucket(self):
        rng = np.random.default_rng(7)
        records, x = randominputs(rng, 230)
        q = netfile.quantise(randomlayers(rng, 1), 400)
        expected = netfile.integer_output(q, x)
        planes = positions.planes(records)
        for buckets in (1, 4, 8):
            net = train.Net(buckets)
            net.initfrom(q)
            again = netfile.quantise(net.layers(), 400)
            self.assertEqual(again["buckets"], buckets)
            self.assertTrue(np.array_equal(netfile.integer_output(again, x), expected), buckets)
            with torch.no_grad():
                bucket = torch.from_numpy(train.bucketof(planes, buckets))
                model = net(torch.from_numpy(x), bucket).double().numpy() * 400
            self.assertTrue(np.allclose(model, netfile.float_output(net.layers(), 400, x), atol=1e-3))
        four = train.Net(4)
        four.initfrom(netfile.quantise(randomlayers(rng, 4), 400))
        with self.assertRaisesRegex(ValueError, "4 buckets cannot start one of 3"):
            train.Net(3).initfrom(netfile.quantise(four.layers(), 400))


class Quantised(unittest.TestCase):
    def test_the_model_scores_as_its_file_after_training(self):
        rng = np.random.default_rng(12)
        torch.manual_seed(12)
        records, x = randominputs(rng, 460)
        planes = positions.planes(records)
        inputs = torch.from_numpy(x)
        target = torch.from_numpy(rng.uniform(-1, 1, len(x)))
        for buckets, width in ((1, H1), (4, H1), (2, 256)):
            what = (buckets, width)
            net = train.Net(buckets, width, quantised=True)
            net.initfrom(netfile.quantise(randomlayers(rng, buckets, width), 400))
            bucket = torch.from_numpy(train.bucketof(planes, buckets))
            # Steps large enough to take the weights off the file's grid.
            optimiser = torch.optim.Adam(net.parameters(), lr=0.01)
            for _ in range(5):
                optimiser.zero_grad()
                ((net(inputs, bucket) - target) ** 2).mean().backward()
                optimiser.step()
                net.clampweights()
            for layer in (net.l1, net.l2, net.l3, net.l4):
                self.assertGreater(np.count_nonzero(layer.weight.grad.numpy()), 0, what)
            with torch.no_grad():
                model = net(inputs, bucket).double().numpy() * 400
            q = netfile.quantise(net.layers(), 400)
            # Equal but for the integer pass's last division, which drops
            # less than one unit.
            gap = np.abs(model - netfile.integer_output(q, x))
            self.assertLess(np.max(gap), 1.0, what)
            # Where the float model of the same weights is further off: the
            # rounding and the floors are the model's.
            self.assertGreater(
                np.max(np.abs(netfile.float_output(net.layers(), 400, x) - netfile.integer_output(q, x))), 2.0, what
            )


class Widening(unittest.TestCase):
    def test_a_widened_network_scores_as_the_narrow_one(self):
        rng = np.random.default_rng(10)
        records, x = randominputs(rng, 460)
        planes = positions.planes(records)
        # (narrow width, its buckets, the new width, the new buckets)
        for narrow, filebuckets, wide, buckets in (
            (128, 1, 256, 1),
            (128, 4, 512, 4),
            (64, 1, 160, 4),
            (128, 2, 128, 2),
        ):
            what = (narrow, filebuckets, wide, buckets)
            q = netfile.quantise(randomlayers(rng, filebuckets, narrow), 400)
            small, big = train.Net(buckets, narrow), train.Net(buckets, wide)
            small.initfrom(q)
            big.initfrom(q)
            bucket = torch.from_numpy(train.bucketof(planes, buckets))
            with torch.no_grad():
                a = small(torch.from_numpy(x), bucket).double().numpy()
                b = big(torch.from_numpy(x), bucket).double().numpy()
            # The same sums with zero terms added: equal up to the order of
            # the float additions.
            self.assertLess(np.max(np.abs(a - b)), 1e-5, what)
            self.assertTrue(
                np.allclose(
                    netfile.float_output(big.layers(), 400, x),
                    netfile.float_output(small.layers(), 400, x),
                    rtol=0,
                    atol=1e-9,
                ),
                what,
            )
            # Exported, the widened network's integer pass is the file's.
            again = netfile.quantise(big.layers(), 400)
            self.assertEqual(netfile.width(again), wide)
            self.assertTrue(np.array_equal(netfile.integer_output(again, x), netfile.integer_output(q, x)), what)
            if wide == narrow:
                continue
            # The new neurons: no outgoing weight, small random incoming
            # ones, and a gradient on their outgoing weights, so that they
            # learn.
            w1 = big.l1.weight.detach().numpy()[narrow:]
            self.assertEqual(np.count_nonzero(big.l2.weight.detach().numpy()[:, narrow:]), 0, what)
            self.assertLess(np.max(np.abs(w1)), 0.1, what)
            self.assertGreater(len(np.unique(w1)), w1.size // 2, what)
            big(torch.from_numpy(x), bucket).sum().backward()
            self.assertGreater(np.count_nonzero(big.l2.weight.grad.numpy()[:, narrow:]), 0, what)

    def test_a_wider_file_is_refused(self):
        q = netfile.quantise(randomlayers(np.random.default_rng(11), 1, 256), 400)
        for width in (32, 128, 224):
            with self.assertRaisesRegex(ValueError, "a first layer of 256 cannot start one of %d" % width):
                train.Net(1, width).initfrom(q)


if __name__ == "__main__":
    torch.set_num_threads(1)
    unittest.main()
