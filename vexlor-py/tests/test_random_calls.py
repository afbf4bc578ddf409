"""Random calls: the methods raise only their documented exceptions, and a
failed call adds nothing to the plot. Needs hypothesis, and is skipped
cleanly without it."""

import pytest

pytest.importorskip("hypothesis")
from hypothesis import given, settings, strategies as st  # noqa: E402

from vexlor import _vexlor as vx  # noqa: E402
from test_3d import next_handle  # noqa: E402
from test_graph import plot_kinds  # noqa: E402

ALLOWED = (TypeError, ValueError, OverflowError)


# ---- random input: only the documented exceptions, and a failure adds nothing ----

m_floats = st.one_of(st.floats(allow_nan=True, allow_infinity=True, width=32), st.integers(-5, 5))
m_coords = st.lists(m_floats, max_size=8)
m_index = st.integers(-1, 12)
m_triangle = st.one_of(st.tuples(m_index, m_index, m_index), st.lists(m_index, max_size=4))
m_colormap = st.sampled_from(["viridis", "plasma", None, "jet", ""])


@settings(max_examples=200, deadline=None, database=None)
@given(xs=m_coords, ys=m_coords, zs=m_coords, tris=st.lists(m_triangle, max_size=6), cmap=m_colormap)
def test_random_meshes(xs, ys, zs, tris, cmap):
    p = vx.Plot()
    n = min(len(xs), len(ys), len(zs))
    flat = [i for t in tris for i in t]
    shapes_ok = all(len(t) == 3 for t in tris) and all(i >= 0 for i in flat)
    try:
        assert p.add_mesh3d(xs, ys, zs, tris, colormap=cmap) == 0
        assert shapes_ok and all(i < n for i in flat) and cmap in ("viridis", "plasma", None)
    except ALLOWED:
        assert next_handle(p) == 0
    p.render_rgba(64, 48)


@settings(max_examples=200, deadline=None, database=None)
@given(xs=m_coords, ys=m_coords, rows=st.lists(m_coords, max_size=6), cmap=m_colormap, wire=st.booleans())
def test_random_surfaces(xs, ys, rows, cmap, wire):
    p = vx.Plot()
    full = len(rows) == len(ys) and all(len(r) == len(xs) for r in rows)
    try:
        assert p.add_surface3d(xs, ys, rows, colormap=cmap, wireframe=wire) == 0
        assert full
    except ValueError as e:
        assert not full or "colormap" in str(e)
        assert next_handle(p) == 0
    p.render_rgba(64, 48)


# ---- random input: the methods raise only the documented exceptions ----

g_floats = st.one_of(st.floats(allow_nan=True, allow_infinity=True, width=32), st.integers(-10, 10))
g_coords = st.lists(g_floats, max_size=8)
g_index = st.integers(-2, 2 ** 32 + 1)
edges = st.lists(st.one_of(st.tuples(g_index, g_index), st.lists(g_index, max_size=3), st.tuples(g_index)), max_size=8)
colour = st.one_of(st.tuples(st.integers(-1, 256), st.integers(0, 255), st.integers(0, 255)),
                   st.sampled_from(["red", "crimson", "#00ff00", ""]))
colour_lists = st.one_of(st.none(), st.lists(colour, max_size=6))
waypoint = st.one_of(st.tuples(g_floats, g_floats), st.lists(g_floats, max_size=3))
routes = st.one_of(st.none(), st.lists(st.lists(waypoint, max_size=3), max_size=6))
words = st.one_of(st.none(), st.lists(st.sampled_from(["box", "circle", "star", "disc", "hexagon", ""]), max_size=6))
labels = st.one_of(st.none(), st.lists(st.text(max_size=4), max_size=6))
handles = st.integers(-1, 6)


@settings(max_examples=150, deadline=None, database=None)
@given(xs=g_coords, ys=g_coords, zs=g_coords, e=edges, nc=colour_lists, ec=colour_lists, r=routes, w=words, lab=labels,
       directed=st.booleans())
def test_random_graph_calls(xs, ys, zs, e, nc, ec, r, w, lab, directed):
    p = vx.Plot()
    p.add_scatter3d([0], [0], [0])
    for call in (
        lambda: p.add_graph2d(xs, ys, e, labels=lab, directed=directed, node_colors=nc, edge_colors=ec,
                              node_shapes=w, routes=r),
        lambda: p.add_graph3d(xs, ys, zs, e, node_colors=nc, edge_colors=ec, node_shapes=w, node_sizes=xs),
    ):
        try:
            call()
        except ALLOWED:
            pass
    p.render_rgba(96, 64)


@settings(max_examples=150, deadline=None, database=None)
@given(h=handles, xs=g_coords, ys=g_coords, zs=g_coords, e=edges, nc=colour_lists, r=routes, lab=labels,
       which=st.integers(0, 5))
def test_random_setter_calls(h, xs, ys, zs, e, nc, r, lab, which):
    p = plot_kinds()
    calls = [
        lambda: p.extend_graph(h, xs, ys, zs, node_colors=nc, edges=e, labels=lab),
        lambda: p.set_graph_positions(h, xs, ys, zs),
        lambda: p.set_graph_colors(h, nc if nc is not None else [], edge_colors=nc),
        lambda: p.set_graph_labels(h, lab, (1, 2, 3)),
        lambda: p.set_graph_borders(h, nc),
        lambda: p.set_graph_routes(h, r if r is not None else []),
    ]
    before = p.node_count()
    try:
        calls[which]()
    except ALLOWED:
        assert p.node_count() == before
    assert p.node_count() >= before
    p.render_rgba(96, 64)
