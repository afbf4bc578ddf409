import base64
import re
import threading
import zlib

import pytest

from vexlor import _vexlor as vx

APC = re.compile(r"\x1b_G([^;\x1b]*)(?:;([^\x1b]*))?\x1b\\")


def chunks(escape):
    """(keys, payload) of every graphics command in an escape."""
    return [(dict(kv.split("=", 1) for kv in keys.split(",") if kv), payload or "")
            for keys, payload in APC.findall(escape)]


def decoded_pixels(escape):
    parts = [(k, p) for k, p in chunks(escape) if k.get("a") != "d"]
    data = base64.b64decode("".join(p for _, p in parts))
    assert parts[0][0]["o"] == "z"
    return parts[0][0], zlib.decompress(data)


def sample_plot():
    p = vx.Plot()
    p.add_line([0, 1, 2, 3], [1, 3, 2, 4], name="a")
    p.add_scatter([0, 1, 2], [2, 1, 3], name="b")
    return p


def test_render_rgba_sizes():
    p = sample_plot()
    assert len(p.render_rgba(640, 480)) == 640 * 480 * 4
    assert len(p.render_rgba(0, 10)) == 1 * 10 * 4


def test_kitty_payload_is_render_rgba():
    p = sample_plot()
    keys, pixels = decoded_pixels(p.render_kitty(16, 5, 10, 20))
    assert (keys["s"], keys["v"], keys["c"], keys["r"]) == ("160", "100", "16", "5")
    assert pixels == p.render_rgba(160, 100)


@pytest.mark.parametrize("scale,size", [(0.5, (400, 240)), (0, (40, 24)), (-1, (40, 24)), (2, (800, 480))])
def test_kitty_scale_is_clamped(scale, size):
    keys, _ = decoded_pixels(sample_plot().render_kitty(80, 24, 10, 20, scale=scale))
    assert (int(keys["s"]), int(keys["v"])) == size
    assert (keys["c"], keys["r"]) == ("80", "24")


def test_kitty_encoder_choice():
    p = sample_plot()
    plain = p.render_kitty(4, 2, 10, 20)
    assert p.render_kitty(4, 2, 10, 20, image_id=7) == plain
    swap = p.render_kitty(4, 2, 10, 20, compat_chunks=True, image_id=7, retire_id=8)
    assert swap == p.render_kitty(4, 2, 10, 20, compat_chunks=True, replace=True, image_id=7, retire_id=8)
    cmds = chunks(swap)
    assert cmds[0][0].get("a") != "d" and cmds[0][0]["i"] == "7"
    assert cmds[-1][0] == {"a": "d", "d": "i", "i": "8", "q": "2"} or cmds[-1][0].get("i") == "8"
    keep = p.render_kitty(4, 2, 10, 20, compat_chunks=True, replace=True, image_id=9)
    assert all(k.get("a") != "d" for k, _ in chunks(keep))


def test_placeholder_rows_and_cells():
    p = sample_plot()
    transmit, color, rows = p.render_kitty_placeholder(3, 2, 10, 20)
    assert color == (0, 16, 146)
    assert rows[0] == "\U0010EEEE\u0305\u0305\u0305\U0010EEEE\U0010EEEE"
    assert rows[1][1] == "\u030D"
    assert p.render_kitty_placeholder(3, 0, 10, 20)[2] == []
    assert p.render_kitty_placeholder(0, 1, 10, 20)[2] == ["\U0010EEEE\u0305\u0305\u0305"]
    _, color, cells = p.render_kitty_placeholder_cells(3, 2, 10, 20, image_id=16777216 + 4242)
    assert color == (0, 16, 146)
    assert len(cells) == 2 and len(cells[0]) == 3 and cells[0][0][3] == "\u030D"


def test_cleanup_and_default_id():
    assert vx.Plot.kitty_cleanup() == vx.Plot.kitty_cleanup_with_id(4242) == "\x1b_Ga=d,d=i,i=4242\x1b\\"
    assert vx.Plot.DEFAULT_IMAGE_ID == vx.Plot().DEFAULT_IMAGE_ID == 4242


@pytest.mark.parametrize("call,exc", [
    (lambda p: p.render_rgba(20000, 10), ValueError),
    (lambda p: p.render_rgba(9000, 9000), ValueError),
    (lambda p: p.render_rgba(-1, 10), OverflowError),
    (lambda p: p.render_kitty(65535, 65535, 1, 1), ValueError),
    (lambda p: p.render_kitty(80, 24, 10, 20, scale=float("nan")), ValueError),
    (lambda p: p.render_kitty(80, 24, 10, 20, scale=float("inf")), ValueError),
    (lambda p: p.render_kitty(80, 24, 10, 20, compat_chunks=1), TypeError),
    (lambda p: p.render_kitty(80, 24, 10, 20, image_id=2**32), OverflowError),
    (lambda p: p.render_kitty(65536, 24, 10, 20), OverflowError),
    (lambda p: p.render_kitty_placeholder(16000, 16000, 1, 1), ValueError),
    (lambda p: p.render_kitty_placeholder_cells(16000, 16000, 1, 1, scale=0.05), ValueError),
])
def test_render_refuses_huge_or_bad_requests(call, exc):
    with pytest.raises(exc):
        call(sample_plot())


def big_plot():
    p = vx.Plot()
    n = 300_000
    p.add_line(list(range(n)), [((i * 7919) % 1000) / 10 for i in range(n)])
    return p


def test_mutator_during_render_is_refused_at_once():
    p = big_plot()
    started = threading.Event()
    errors = []

    def render():
        started.set()
        for _ in range(3):
            p.render_rgba(1600, 1000)

    t = threading.Thread(target=render)
    t.start()
    started.wait()
    refused = 0
    while t.is_alive():
        try:
            p.add_scatter([1], [1])
        except RuntimeError:
            refused += 1
    t.join()
    assert refused > 0


def test_two_threads_render_identical_bytes():
    p = big_plot()
    out = [None, None]

    def render(i):
        out[i] = p.render_rgba(800, 500)

    threads = [threading.Thread(target=render, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert out[0] == out[1] == p.render_rgba(800, 500)


def test_huge_marker_draws_as_one_covering_the_frame():
    def render(size):
        p = vx.Plot()
        h = p.add_scatter([0, 1], [0, 1])
        p.set_point_styles(h, colors=[(1, 2, 3)], sizes=[1, size])
        return p.render_rgba(40, 50)

    covering = render(1e3)
    for size in (3e9, 1e10, 1e12, 3.4e38):
        assert render(size) == covering
