# 3D series from Python: point counts, defaults, the mesh index and surface
# grid checks with their messages, colormap words, check order, and that a
# refused call adds nothing.
import pytest

from vexlor import _vexlor as vx

RED = (255, 0, 0)
CMAP = "unknown colormap {}; expected one of viridis, plasma, or None for a solid color"
GRID = "zs must be a {}\u00d7{} grid (len(ys) rows of len(xs) heights); got {} rows of {}"


def colors(p, w=240, h=160):
    data = p.render_rgba(w, h)
    return {tuple(data[i:i + 3]) for i in range(0, len(data), 4) if data[i + 3]}


def next_handle(p):
    """The handle the next trace gets: the number of traces so far (adds an empty line)."""
    return p.add_line3d([], [], [])


def test_point_counts_and_handles():
    p = vx.Plot()
    assert p.add_scatter3d([0, 1, 2, 3, 4], [0, 1, 2, 3, 4], [0, 1, 2, 3]) == 0
    assert p.node_count() == 4
    assert p.add_line3d([0, 1, 2], [0, 1], [0, 1, 2]) == 1
    assert p.add_surface3d([0, 1], [0, 1], [[0, 1], [1, 2]]) == 2
    assert p.add_mesh3d([0, 1, 0], [0, 0, 1], [0, 0, 0], [(0, 1, 2)]) == 3
    assert p.node_count() == 4  # lines, surfaces and meshes add no pickable nodes
    assert len(p.render_rgba(200, 150)) == 200 * 150 * 4


def test_defaults_match_the_explicit_values():
    cases = [
        ("scatter size 3.0", lambda p, **k: p.add_scatter3d([0, 1, 2], [0, 2, 1], [1, 0, 2], color=RED, **k),
         {"size": 3.0}),
        ("line width 2.0", lambda p, **k: p.add_line3d([0, 1, 2], [0, 2, 1], [1, 0, 2], color=RED, **k),
         {"width": 2.0}),
        ("surface viridis, no wireframe",
         lambda p, **k: p.add_surface3d([0, 1, 2], [0, 1], [[0, 1, 0], [1, 2, 1]], **k),
         {"colormap": "viridis", "wireframe": False}),
        ("mesh viridis", lambda p, **k: p.add_mesh3d([0, 1, 0], [0, 0, 1], [0, 1, 2], [(0, 1, 2)], **k),
         {"colormap": "viridis"}),
    ]
    for name, add, explicit in cases:
        a, b = vx.Plot(), vx.Plot()
        add(a)
        add(b, **explicit)
        assert a.render_rgba(200, 150) == b.render_rgba(200, 150), name


def test_options_change_the_picture():
    cases = [
        ("scatter size", lambda p, v: p.add_scatter3d([0, 1], [0, 1], [0, 1], size=v), 3.0, 9.0),
        ("line width", lambda p, v: p.add_line3d([0, 1], [0, 1], [0, 1], width=v), 2.0, 6.0),
        ("wireframe", lambda p, v: p.add_surface3d([0, 1, 2], [0, 1, 2], [[0, 1, 0], [1, 2, 1], [0, 1, 0]],
                                                   wireframe=v), False, True),
        ("colormap", lambda p, v: p.add_mesh3d([0, 1, 0], [0, 0, 1], [0, 1, 2], [(0, 1, 2)], colormap=v),
         "viridis", "plasma"),
    ]
    for name, add, one, other in cases:
        a, b = vx.Plot(), vx.Plot()
        add(a, one)
        add(b, other)
        assert a.render_rgba(200, 150) != b.render_rgba(200, 150), name


@pytest.mark.parametrize("name,add", [
    ("scatter size inf", lambda p: p.add_scatter3d([0, 1], [0, 1], [0, 1], size=float("inf"))),
    ("scatter size past f32 at scale 2", lambda p: p.add_scatter3d([0, 1], [0, 1], [0, 1], size=3.4e38)),
    ("graph node size inf", lambda p: p.add_graph3d([0, 1], [0, 1], [0, 1], [(0, 1)], size=float("inf"))),
    ("line width 1e10", lambda p: p.add_line3d([0, 1, 0.5], [0, 1, 0], [0, 1, 1], width=1e10)),
])
def test_sizes_past_the_frame_cover_it(name, add):
    # As in 2D: the largest size that covers the frame, however large (a
    # 1000-pixel-wide frame draws marks at scale 2).
    p = vx.Plot()
    add(p)
    data = p.render_rgba(1000, 60)
    assert all(data[i] == 255 for i in range(3, len(data), 4)), name


def test_colour_without_argument_is_the_colorway_slot_of_the_trace_count():
    slot2 = (240, 161, 60)
    adders = [
        lambda p, **k: p.add_scatter3d([0, 1, 2], [0, 2, 1], [1, 0, 2], **k),
        lambda p, **k: p.add_line3d([0, 1, 2], [0, 2, 1], [1, 0, 2], **k),
        lambda p, **k: p.add_surface3d([0, 1], [0, 1], [[0, 1], [1, 0]], colormap=None, **k),
        lambda p, **k: p.add_mesh3d([0, 1, 0], [0, 0, 1], [0, 1, 2], [(0, 1, 2)], colormap=None, **k),
    ]
    for i, add in enumerate(adders):
        pictures = []
        for kw in ({}, {"color": slot2}, {"color": RED}):
            p = vx.Plot()
            p.add_line3d([], [], [])
            p.add_line3d([], [], [])
            add(p, **kw)
            pictures.append(p.render_rgba(160, 120))
        assert pictures[0] == pictures[1] != pictures[2], i


def test_solid_mesh_takes_its_colour():
    p = vx.Plot()
    p.add_mesh3d([0, 1, 0, 1], [0, 0, 1, 1], [0, 0, 0, 0], [(0, 1, 2), (1, 3, 2)], color="red", colormap=None)
    seen = colors(p)
    assert any(c[0] > 100 and c[1] < 40 and c[2] < 40 for c in seen)


ERRORS = [
    # (name, method, args, kwargs, exception, message or None)
    ("mesh index equal to the vertex count", "add_mesh3d", ([0, 1, 0], [0, 0, 1], [0, 0, 0], [(0, 1, 3)]), {},
     ValueError, "triangle index 3 names no vertex; the mesh has 3"),
    ("vertex count is the shortest list", "add_mesh3d", ([0, 1, 0, 1], [0, 0, 1], [0, 0, 0, 0], [(0, 1, 3)]), {},
     ValueError, "triangle index 3 names no vertex; the mesh has 3"),
    ("first bad index wins", "add_mesh3d", ([0], [0], [0], [(0, 0, 0), (5, 9, 0)]), {},
     ValueError, "triangle index 5 names no vertex; the mesh has 1"),
    ("mesh colormap word", "add_mesh3d", ([0], [0], [0], []), {"colormap": "inferno"},
     ValueError, CMAP.format('"inferno"')),
    ("indices before colormap", "add_mesh3d", ([0], [0], [0], [(0, 1, 0)]), {"colormap": "inferno"},
     ValueError, "triangle index 1 names no vertex; the mesh has 1"),
    ("colormap before colour", "add_mesh3d", ([0], [0], [0], []), {"colormap": "jet", "color": "crimson"},
     ValueError, CMAP.format('"jet"')),
    ("mesh colour name", "add_mesh3d", ([0], [0], [0], []), {"color": "crimson"}, ValueError, None),
    ("triangle of two", "add_mesh3d", ([0], [0], [0], [(0, 0)]), {}, TypeError, None),
    ("triangle of four", "add_mesh3d", ([0], [0], [0], [[0, 0, 0, 0]]), {}, TypeError, None),
    ("negative index", "add_mesh3d", ([0], [0], [0], [(0, -1, 0)]), {}, OverflowError, None),
    ("index past 32 bits", "add_mesh3d", ([0], [0], [0], [(0, 2 ** 32, 0)]), {}, OverflowError, None),
    ("float index", "add_mesh3d", ([0], [0], [0], [(0, 1.0, 0)]), {}, TypeError, None),
    ("triangle as a str", "add_mesh3d", ([0], [0], [0], ["abc"]), {}, TypeError, None),
    ("tris as a str", "add_mesh3d", ([0], [0], [0], "012"), {}, TypeError, None),
    ("grid: two rows of three", "add_surface3d", ([0, 1, 2, 3], [0, 1, 2], [[0] * 4, [0] * 4]), {},
     ValueError, GRID.format(3, 4, 2, "[4, 4]")),
    ("grid: ragged rows", "add_surface3d", ([0, 1], [0, 1], [[0, 0], [0]]), {},
     ValueError, GRID.format(2, 2, 2, "[2, 1]")),
    ("grid: first four row lengths", "add_surface3d", ([0, 1, 2, 3], [0, 1, 2], [[0] * k for k in range(10)]), {},
     ValueError, GRID.format(3, 4, 10, "[0, 1, 2, 3]")),
    ("grid before colormap", "add_surface3d", ([0], [0], []), {"colormap": "jet"},
     ValueError, GRID.format(1, 1, 0, "[]")),
    ("surface colormap word", "add_surface3d", ([0], [0], [[1]]), {"colormap": "Viridis", "color": "crimson"},
     ValueError, CMAP.format('"Viridis"')),
    ("surface wireframe as an int", "add_surface3d", ([0], [0], [[1]]), {"wireframe": 1}, TypeError, None),
    ("surface wireframe None", "add_surface3d", ([0], [0], [[1]]), {"wireframe": None}, TypeError, None),
    ("surface rows as a str", "add_surface3d", ([0], [0], "1"), {}, TypeError, None),
    ("surface row as a str", "add_surface3d", ([0], [0], ["1"]), {}, TypeError, None),
    ("scatter size None", "add_scatter3d", ([0], [0], [0]), {"size": None}, TypeError, None),
    ("scatter colour list", "add_scatter3d", ([0], [0], [0]), {"color": [255, 0, 0]}, TypeError, None),
    ("scatter colour name", "add_scatter3d", ([0], [0], [0]), {"color": "crimson"}, ValueError, None),
    ("line zs as a str", "add_line3d", ([0], [0], "0"), {}, TypeError, None),
    ("line width as a str", "add_line3d", ([0], [0], [0]), {"width": "2"}, TypeError, None),
    ("missing zs", "add_scatter3d", ([0], [0]), {}, TypeError, None),
]


@pytest.mark.parametrize("name,method,args,kwargs,exc,message", ERRORS, ids=[c[0] for c in ERRORS])
def test_errors_add_nothing(name, method, args, kwargs, exc, message):
    p = vx.Plot()
    p.add_scatter3d([0, 1], [0, 1], [0, 1])
    with pytest.raises(exc) as e:
        getattr(p, method)(*args, **kwargs)
    if message is not None:
        assert str(e.value) == message
    assert p.node_count() == 2
    assert next_handle(p) == 1


def test_surface_grids_accepted():
    p = vx.Plot()
    assert p.add_surface3d([0, 1, 2, 3], [0, 1, 2], [[0, 1, 2, 3], [1, 2, 3, 4], [2, 3, 4, float("nan")]],
                           wireframe=True) == 0
    assert p.add_surface3d([], [], []) == 1
    assert p.add_surface3d([0, 1], [0], ((5, 6),), colormap=None, color="red", name="s") == 2
    assert len(p.render_rgba(200, 150)) == 200 * 150 * 4


def test_numpy_inputs():
    np = pytest.importorskip("numpy")
    p = vx.Plot()
    xs = np.linspace(0, 1, 4)
    ys = np.linspace(0, 1, 3, dtype=np.float32)
    assert p.add_surface3d(xs, ys, np.outer(ys, xs)) == 0
    assert p.add_mesh3d(xs, xs, xs, np.array([[0, 1, 2], [1, 2, 3]], dtype=np.int64)) == 1
    with pytest.raises(ValueError, match="names no vertex"):
        p.add_mesh3d(xs, xs, xs[:3], np.array([[0, 1, 3]]))
    with pytest.raises(ValueError, match="grid"):
        p.add_surface3d(xs, ys, np.zeros((4, 3)))
    assert p.add_scatter3d(xs[::2], xs, xs) == 2
    assert p.node_count() == 2
    assert len(p.render_rgba(160, 120)) == 160 * 120 * 4
