# Graph traces from Python: node counts, padding and truncation of per-node
# lists, shape words, routes, the structural-kind messages, and that every
# refused call leaves the plot as it was.
import pytest

from vexlor import _vexlor as vx

RED = (255, 0, 0)
BLUE = (0, 0, 255)
GREEN = (0, 200, 0)
DEFAULT_NODE = (120, 180, 230)
UNKNOWN = "unknown trace handle"
WRONG_KIND = "wrong trace kind for this operation"
LENGTH = "per-node/per-edge array length must match the trace's node/edge count"
BOX_SHAPES = "rounded, box, ellipse, diamond"
MARKERS = "disc, ring, square, triangle, diamond, diamond-open, dot, star"


def colors(p, w=320, h=200):
    data = p.render_rgba(w, h)
    return {tuple(data[i:i + 3]) for i in range(0, len(data), 4) if data[i + 3]}


def tinted(seen, rgb):
    """True when some pixel has the hue of `rgb` (3D marks are shaded and faded by depth)."""
    top = max(range(3), key=lambda i: rgb[i])
    for c in seen:
        if c[top] < 100 or max(c) != c[top]:
            continue
        if all(abs(c[i] / c[top] - rgb[i] / rgb[top]) <= 0.15 for i in range(3)):
            return True
    return False


def tints(p, *rgbs):
    seen = colors(p)
    return tuple(tinted(seen, c) for c in rgbs)


def plot_kinds():
    """A plot with a 3D graph (0), a 2D graph (1) and a 3D scatter (2)."""
    p = vx.Plot()
    p.add_graph3d([0, 1, 2], [0, 1, 0], [0, 0, 1], [(0, 1), (1, 2)])
    p.add_graph2d([0, 1], [0, 1], [(0, 1)])
    p.add_scatter3d([0], [0], [0])
    return p


def test_node_counts_and_handles():
    p = vx.Plot()
    assert p.add_scatter3d(range(10), range(10), range(10)) == 0
    assert p.add_graph2d([0, 1, 2, 3, 4], [0, 1, 2], [(0, 1)]) == 1
    assert p.add_line3d([0, 1], [0, 1], [0, 1]) == 2
    assert p.node_count() == 13
    assert p.add_graph3d([0, 1, 2], [0, 1], [0, 1, 2, 3], []) == 3
    assert p.node_count() == 15
    assert vx.Plot().node_count() == 0


def test_node_colours_pad_with_the_uniform_colour_and_drop_extras():
    cases = [
        # (name, node_colors, expect red, expect blue)
        ("one colour for three nodes", [RED], True, True),
        ("five colours for three nodes", [RED] * 3 + [GREEN, GREEN], True, False),
        ("no colours", None, False, True),
        ("names and hex", ["red", "#ff0000", "ff0000"], True, False),
    ]
    for name, node_colors, red, blue in cases:
        for dim in (2, 3):
            p = vx.Plot()
            if dim == 2:
                p.add_graph2d([0, 1, 2], [0, 1, 2], [], node_colors=node_colors, color=BLUE)
            else:
                p.add_graph3d([0, 1, 2], [0, 1, 2], [0, 1, 2], [], node_colors=node_colors, color=BLUE)
            assert tints(p, RED, BLUE, GREEN) == (red, blue, False), (name, dim)


COLORWAY = [(230, 60, 120), (69, 200, 209), (240, 161, 60)]


def test_graphs_without_colour_take_consecutive_colorway_entries():
    for dim in (2, 3):
        def pair(first=None, second=None):
            p = vx.Plot()
            kw = [{} if c is None else {"color": c} for c in (first, second)]
            if dim == 2:
                p.add_graph2d([0, 1], [0, 1], [(0, 1)], **kw[0])
                p.add_graph2d([2, 3], [0, 1], [(0, 1)], **kw[1])
            else:
                p.add_graph3d([0, 1], [0, 1], [0, 1], [(0, 1)], **kw[0])
                p.add_graph3d([2, 3], [0, 1], [1, 0], [(0, 1)], **kw[1])
            return p.render_rgba(240, 160)

        assert pair() == pair(COLORWAY[0], COLORWAY[1]), dim
        assert pair() != pair(COLORWAY[0], COLORWAY[0]), dim


def test_labels_are_padded_or_cut_to_the_node_count():
    def picture(labels):
        p = vx.Plot()
        assert p.add_graph2d([0, 1, 2, 3, 4], [0, 1, 2], [(0, 1), (1, 2)], labels=labels) == 0
        assert p.node_count() == 3
        return p.render_rgba(240, 160)

    cases = [
        # (given, the same picture as)
        (["a", "b", "c", "d", "e"], ["a", "b", "c"]),
        (["only"], ["only", "", ""]),
        ([], ["", "", ""]),
        (None, ["", "", ""]),
    ]
    for given_labels, same in cases:
        assert picture(given_labels) == picture(same), given_labels
    assert picture(["a", "b", "c"]) != picture(["a", "b", "x"])


def test_empty_graph_keeps_no_colours_then_extend_appends_exactly_the_given_ones():
    p = vx.Plot()
    h = p.add_graph3d([], [], [], [], node_colors=[RED, RED], color=BLUE)
    assert p.node_count() == 0
    p.extend_graph(h, [0, 1], [0, 1], [0, 1], node_colors=[GREEN])
    assert tints(p, GREEN, DEFAULT_NODE, RED, BLUE) == (True, True, False, False)


SHAPE_CASES = [
    # (name, method, words, error message or None)
    ("2D aliases", "2d", ["rounded", "box", "rect", "rectangle", "square", "ellipse", "oval", "circle", "diamond"],
     None),
    ("2D short list", "2d", ["circle"], None),
    ("2D unknown", "2d", ["box", "hexagon"], f'unknown node shape "hexagon"; expected one of {BOX_SHAPES}'),
    ("2D case-sensitive", "2d", ["Box"], f'unknown node shape "Box"; expected one of {BOX_SHAPES}'),
    ("2D marker word", "2d", ["star"], f'unknown node shape "star"; expected one of {BOX_SHAPES}'),
    ("3D markers", "3d", ["disc", "ring", "square", "triangle", "diamond", "diamond-open", "dot", "star"], None),
    ("3D unknown", "3d", ["star", "circle"], f'unknown node shape "circle"; expected one of {MARKERS}'),
    ("3D escaped", "3d", ['q"\n'], f'unknown node shape "q\\"\\n"; expected one of {MARKERS}'),
]


@pytest.mark.parametrize("name,method,words,message", SHAPE_CASES, ids=[c[0] for c in SHAPE_CASES])
def test_node_shapes(name, method, words, message):
    p = vx.Plot()
    p.add_scatter3d([0], [0], [0])

    def add():
        if method == "2d":
            return p.add_graph2d([0, 1, 2], [0, 1, 2], [(0, 1)], node_shapes=words)
        return p.add_graph3d([0, 1, 2], [0, 1, 2], [0, 1, 2], [(0, 1)], node_shapes=words)

    if message is None:
        assert add() == 1
        assert len(p.render_rgba(160, 100)) == 160 * 100 * 4
    else:
        with pytest.raises(ValueError) as e:
            add()
        assert str(e.value) == message
        assert p.node_count() == 1  # nothing added
        assert p.add_line3d([], [], []) == 1


ROUTE_CASES = [
    # (name, edges, routes, error message or None)
    ("no routes", [(0, 1), (1, 2), (0, 2)], None, None),
    ("empty routes: straight edges", [(0, 1), (1, 2), (0, 2)], [], None),
    ("one list per edge", [(0, 1), (1, 2), (0, 2)], [[(0.5, 2.0)], [], [(1.0, -1.0), (1.5, -1.0)]], None),
    ("tuple of routes", [(0, 1)], ([(0.5, 0.5)],), None),
    ("two lists for three edges", [(0, 1), (1, 2), (0, 2)], [[], []],
     "routes must have one entry per edge; got 2 for 3 edges"),
    ("routes without edges", [], [[(0.0, 0.0)]], "routes must have one entry per edge; got 1 for 0 edges"),
]


@pytest.mark.parametrize("name,edges,routes,message", ROUTE_CASES, ids=[c[0] for c in ROUTE_CASES])
def test_add_graph2d_routes(name, edges, routes, message):
    p = vx.Plot()
    if message is None:
        assert p.add_graph2d([0, 1, 2], [0, 1, 0], edges, routes=routes) == 0
        assert len(p.render_rgba(200, 120)) == 200 * 120 * 4
    else:
        with pytest.raises(ValueError) as e:
            p.add_graph2d([0, 1, 2], [0, 1, 0], edges, routes=routes)
        assert str(e.value) == message
        assert p.node_count() == 0
        assert p.add_line3d([], [], []) == 0


CONVERSION_CASES = [
    # (name, method, args, kwargs, exception)
    ("edge as a list", "add_graph2d", ([0, 1], [0, 1], [[0, 1]]), {}, TypeError),
    ("edge of three", "add_graph2d", ([0, 1], [0, 1], [(0, 1, 2)]), {}, TypeError),
    ("negative edge end", "add_graph2d", ([0, 1], [0, 1], [(0, -1)]), {}, OverflowError),
    ("edge end past 32 bits", "add_graph3d", ([0], [0], [0], [(0, 2 ** 32)]), {}, OverflowError),
    ("edges as a str", "add_graph2d", ([0, 1], [0, 1], "01"), {}, TypeError),
    ("labels as a str", "add_graph2d", ([0, 1], [0, 1], []), {"labels": "ab"}, TypeError),
    ("label not a str", "add_graph2d", ([0, 1], [0, 1], []), {"labels": [1]}, TypeError),
    ("directed as an int", "add_graph2d", ([0], [0], []), {"directed": 1}, TypeError),
    ("directed None", "add_graph2d", ([0], [0], []), {"directed": None}, TypeError),
    ("node colour list", "add_graph2d", ([0], [0], []), {"node_colors": [[255, 0, 0]]}, TypeError),
    ("node colours as a str", "add_graph2d", ([0], [0], []), {"node_colors": "red"}, TypeError),
    ("node colour name", "add_graph2d", ([0], [0], []), {"node_colors": ["crimson"]}, ValueError),
    ("edge colour name", "add_graph2d", ([0], [0], []), {"edge_colors": ["crimson"]}, ValueError),
    ("shapes as a str", "add_graph2d", ([0], [0], []), {"node_shapes": "box"}, TypeError),
    ("waypoint as a list", "add_graph2d", ([0, 1], [0, 1], [(0, 1)]), {"routes": [[[0.5, 0.5]]]}, TypeError),
    ("waypoint of three", "add_graph2d", ([0, 1], [0, 1], [(0, 1)]), {"routes": [[(0.5, 0.5, 1.0)]]}, TypeError),
    ("routes as a str", "add_graph2d", ([0, 1], [0, 1], [(0, 1)]), {"routes": "ab"}, TypeError),
    ("xs as a str", "add_graph2d", ("01", [0, 1], []), {}, TypeError),
    ("unknown keyword", "add_graph2d", ([0], [0], []), {"colour": RED}, TypeError),
    ("missing edges", "add_graph2d", ([0], [0]), {}, TypeError),
    ("colour name", "add_graph3d", ([0], [0], [0], []), {"color": "crimson"}, ValueError),
    ("size None", "add_graph3d", ([0], [0], [0], []), {"size": None}, TypeError),
    ("node sizes as a str", "add_graph3d", ([0], [0], [0], []), {"node_sizes": "12"}, TypeError),
    ("name not a str", "add_graph3d", ([0], [0], [0], []), {"name": 3}, TypeError),
]


@pytest.mark.parametrize("name,method,args,kwargs,exc", CONVERSION_CASES, ids=[c[0] for c in CONVERSION_CASES])
def test_conversion_errors_add_nothing(name, method, args, kwargs, exc):
    p = vx.Plot()
    p.add_scatter3d([0, 1], [0, 1], [0, 1])
    with pytest.raises(exc):
        getattr(p, method)(*args, **kwargs)
    assert p.node_count() == 2
    assert p.add_line3d([], [], []) == 1


def test_colour_checked_before_node_colours_and_shapes():
    p = vx.Plot()
    with pytest.raises(ValueError, match="crimson"):
        p.add_graph2d([0], [0], [], color="crimson", node_colors=["navyish"], node_shapes=["hexagon"])
    with pytest.raises(ValueError, match="navyish"):
        p.add_graph2d([0], [0], [], node_colors=["navyish"], node_shapes=["hexagon"])
    with pytest.raises(ValueError, match="hexagon"):
        p.add_graph2d([0], [0], [(0, 1)], node_shapes=["hexagon"], routes=[[], []])


def test_edges_naming_missing_nodes_render():
    p = vx.Plot()
    p.add_graph2d([0, 1], [0, 1], [(0, 7), (0, 1), (1, 1), (5, 5)], labels=["a", "b"],
                  routes=[[(3.0, 3.0)], [], [(0.5, 2.0)], []], edge_colors=[RED])
    p.add_graph3d([0, 1], [0, 1], [0, 1], [(0, 7), (9, 0), (1, 1)], edge_colors=[RED, RED, RED, RED, RED])
    assert len(p.render_rgba(240, 160)) == 240 * 160 * 4
    q = vx.Plot()
    q.add_graph2d([0, 1], [0, 1], [(0, 7), (2 ** 32 - 1, 0)])
    assert len(q.render_rgba(240, 160)) == 240 * 160 * 4


SETTER_ERRORS = [
    # (name, method, args, kwargs, message)
    ("extend: unknown handle", "extend_graph", (99, [0], [0], [0]), {}, UNKNOWN),
    ("extend: scatter", "extend_graph", (2, [0], [0], [0]), {}, WRONG_KIND),
    ("positions: unknown handle", "set_graph_positions", (3, [0], [0], [0]), {}, UNKNOWN),
    ("positions: scatter", "set_graph_positions", (2, [0], [0], [0]), {}, WRONG_KIND),
    ("positions: one short", "set_graph_positions", (0, [0, 1], [0, 1], [0, 1]), {}, LENGTH),
    ("positions: z bounds the count", "set_graph_positions", (1, [5, 6], [5, 6], [5]), {}, LENGTH),
    ("colours: unknown handle", "set_graph_colors", (7, [RED]), {}, UNKNOWN),
    ("colours: scatter", "set_graph_colors", (2, [RED]), {}, WRONG_KIND),
    ("colours: node count", "set_graph_colors", (0, [RED, RED]), {}, LENGTH),
    ("colours: edge count", "set_graph_colors", (0, [RED] * 3), {"edge_colors": [RED]}, LENGTH),
    ("labels: unknown handle", "set_graph_labels", (3,), {}, UNKNOWN),
    ("labels: 2D graph", "set_graph_labels", (1, ["a", "b"]), {}, WRONG_KIND),
    ("labels: scatter", "set_graph_labels", (2,), {}, WRONG_KIND),
    ("labels: count", "set_graph_labels", (0, ["a", "b"]), {}, LENGTH),
    ("borders: unknown handle", "set_graph_borders", (3,), {}, UNKNOWN),
    ("borders: 2D graph", "set_graph_borders", (1, [RED, RED]), {}, WRONG_KIND),
    ("borders: count", "set_graph_borders", (0, [RED] * 4), {}, LENGTH),
    ("routes: unknown handle", "set_graph_routes", (3, []), {}, UNKNOWN),
    ("routes: 3D graph", "set_graph_routes", (0, []), {}, WRONG_KIND),
    ("routes: count", "set_graph_routes", (1, [[], []]), {}, LENGTH),
]


@pytest.mark.parametrize("name,method,args,kwargs,message", SETTER_ERRORS, ids=[c[0] for c in SETTER_ERRORS])
def test_setter_errors_change_nothing(name, method, args, kwargs, message):
    p = plot_kinds()
    before = p.render_rgba(160, 100)
    with pytest.raises(ValueError) as e:
        getattr(p, method)(*args, **kwargs)
    assert str(e.value) == message
    assert p.render_rgba(160, 100) == before
    assert p.node_count() == 6


SETTER_TYPE_ERRORS = [
    ("extend: edges None", "extend_graph", (0, [0], [0], [0]), {"edges": None}),
    ("extend: edge as a list", "extend_graph", (0, [0], [0], [0]), {"edges": [[0, 1]]}),
    ("extend: labels as a str", "extend_graph", (1, [0], [0], [0]), {"labels": "a"}),
    ("extend: negative handle", "extend_graph", (-1, [0], [0], [0]), {}),
    ("positions: missing zs", "set_graph_positions", (1, [0, 1], [0, 1]), {}),
    ("colours: node colours None", "set_graph_colors", (0, None), {}),
    ("colours: missing node colours", "set_graph_colors", (0,), {}),
    ("labels: a str", "set_graph_labels", (0, "abc"), {}),
    ("borders: a str", "set_graph_borders", (0, "red"), {}),
    ("routes: None", "set_graph_routes", (1, None), {}),
    ("routes: waypoint as a list", "set_graph_routes", (1, [[[0.0, 1.0]]]), {}),
]


@pytest.mark.parametrize("name,method,args,kwargs", SETTER_TYPE_ERRORS, ids=[c[0] for c in SETTER_TYPE_ERRORS])
def test_setter_conversion_errors(name, method, args, kwargs):
    p = plot_kinds()
    before = p.render_rgba(160, 100)
    with pytest.raises((TypeError, OverflowError)):
        getattr(p, method)(*args, **kwargs)
    assert p.render_rgba(160, 100) == before


def test_extend_graph():
    p = plot_kinds()
    p.extend_graph(1, [5, 6, 7, 8], [5, 6, 7, 8], [0, 0])  # 2 new nodes, z dropped
    assert p.node_count() == 8
    p.extend_graph(0, [3], [3], [3], edges=[(2, 3), (3, 40)], node_colors=[GREEN])
    assert p.node_count() == 9
    p.extend_graph(1, [], [], [], edges=[(0, 3)], labels=["ignored"])
    assert p.node_count() == 9
    assert len(p.render_rgba(200, 120)) == 200 * 120 * 4

    q = vx.Plot()
    g = q.add_graph3d([0, 1], [0, 1], [0, 1], [(0, 1)], color=RED, size=8.0)
    q.extend_graph(g, [1, 0], [0, 1], [0.5, 0.5], node_colors=[GREEN], edges=[(1, 2), (3, 0)])
    assert q.node_count() == 4
    assert tints(q, RED, GREEN, DEFAULT_NODE) == (True, True, True)


def test_setters_in_a_frame_loop():
    p = vx.Plot()
    g3 = p.add_graph3d([0, 1, 2], [0, 1, 0], [0, 0, 1], [(0, 1), (1, 2)], size=8.0)
    for k in range(3):
        p.set_graph_positions(g3, [0, 1 + k, 2], [0, 1, 0], [0, 0, 1 + k])
        p.set_graph_colors(g3, [RED, GREEN, BLUE], edge_colors=[RED, GREEN])
        p.render_rgba(160, 100)
    assert tints(p, RED, GREEN, BLUE) == (True, True, True)
    p.set_graph_colors(g3, ["red", "red", "red"])  # edges back to the blend
    assert tints(p, GREEN, BLUE) == (False, False)
    p.set_graph_labels(g3, ["a", "b", "c"])
    p.set_graph_labels(g3, None, (255, 0, 0))  # clears labels, sets the ink
    p.set_graph_labels(g3)
    p.set_graph_borders(g3, [GREEN, GREEN, GREEN])
    assert tints(p, GREEN) == (True,)
    p.set_graph_borders(g3)
    p.set_graph_borders(g3, None)
    assert tints(p, GREEN) == (False,)

    q = vx.Plot()
    g2 = q.add_graph2d([0, 1, 2], [0, 1, 0], [(0, 1), (1, 2)], labels=["a", "b", "c"])
    q.set_graph_positions(g2, [0, 2, 4], [0, 1, 0], [9, 9, 9])
    q.set_graph_routes(g2, [[(1.0, 3.0)], [(3.0, -2.0), (3.5, -2.0)]])
    routed = q.render_rgba(200, 120)
    q.set_graph_routes(g2, [])
    assert q.render_rgba(200, 120) != routed
    assert q.node_count() == 3


def test_positions_can_be_numpy_arrays():
    np = pytest.importorskip("numpy")
    p = vx.Plot()
    g = p.add_graph3d(np.zeros(4), np.zeros(4, dtype=np.float32), np.arange(4.0), [(0, 1)])
    p.set_graph_positions(g, np.arange(4.0)[::-1], np.ones(8)[::2], np.arange(4, dtype=np.float32))
    p.add_graph2d(np.arange(3.0), np.arange(3.0), [(np.int64(0), np.int64(1))])
    assert p.node_count() == 7
