import math

import pytest

from vexlor import _vexlor as vx

DEFAULT = (0.6, 0.5, 1.0, 0.0, 0.0)


def needs(*methods):
    missing = [m for m in methods if not hasattr(vx.Plot, m)]
    return pytest.mark.skipif(bool(missing), reason=f"Plot has no {', '.join(missing)} yet")


def plot_2d():
    p = vx.Plot()
    p.add_line([0, 1, 2], [0, 1, 0])
    return p


def plot_3d():
    if not hasattr(vx.Plot, "add_scatter3d"):
        pytest.skip("Plot has no add_scatter3d yet")
    p = vx.Plot()
    p.add_scatter3d([0, 1], [0, 1], [0, 1])
    return p


def close(a, b):
    return all(math.isclose(x, y, rel_tol=1e-12, abs_tol=1e-12) for x, y in zip(a, b, strict=True))


# (name, operations on a new plot, expected camera state)
CLAMPS = [
    ("pitch clamps high", lambda p: p.rotate(0, 10), (0.6, 1.55, 1.0, 0.0, 0.0)),
    ("pitch clamps low", lambda p: p.rotate(-1, -10), (-0.4, -1.55, 1.0, 0.0, 0.0)),
    ("yaw never wraps", lambda p: p.rotate(100, 0), (100.6, 0.5, 1.0, 0.0, 0.0)),
    ("zoom clamps high", lambda p: p.zoom_by(1000), (0.6, 0.5, 50.0, 0.0, 0.0)),
    ("zoom clamps low", lambda p: p.zoom_by(0), (0.6, 0.5, 0.05, 0.0, 0.0)),
    ("pan never clamps", lambda p: p.pan(1e9, -1e9), (0.6, 0.5, 1.0, 1e9, -1e9)),
    ("state clamps", lambda p: p.set_camera_state(1, 2, 100, 3, 4), (1.0, 1.55, 50.0, 3.0, 4.0)),
    ("state clamps low", lambda p: p.set_camera_state(-7, -2, 0.001, 0, 0), (-7.0, -1.55, 0.05, 0.0, 0.0)),
    ("reset", lambda p: (p.set_camera_state(1, 1, 2, 3, 4), p.reset()), DEFAULT),
]


@pytest.mark.parametrize("name,op,state", CLAMPS, ids=[c[0] for c in CLAMPS])
def test_camera_clamps(name, op, state):
    p = vx.Plot()
    assert p.camera_state() == DEFAULT
    op(p)
    assert close(p.camera_state(), state)


def test_reset_keeps_window_hover_and_selection():
    p = plot_2d()
    p.set_x_window((0.5, 1.5))
    p.set_hovered(3)
    p.set_selected(("edge", 1))
    p.pan(4, 4)
    p.reset()
    assert p.camera_state() == DEFAULT
    assert p.x_window() == (0.5, 1.5)
    assert p.set_hovered(3) is False


# (name, input map words, 2D only, expected yaw change after spin(0.1))
SPIN = [
    ("default map lowers yaw", {}, False, -0.1),
    ("inverted yaw raises it", {"drag_x": "-yaw"}, False, 0.1),
    ("off does nothing", {"drag_x": "off"}, False, 0.0),
    ("a 2D plot does not turn", {}, True, 0.0),
]


@pytest.mark.parametrize("name,words,flat,d_yaw", SPIN, ids=[s[0] for s in SPIN])
def test_spin(name, words, flat, d_yaw):
    p = plot_2d() if flat else plot_3d()
    p.set_input_map(**words)
    p.spin(0.1)
    yaw, pitch, zoom, pan_x, pan_y = p.camera_state()
    assert math.isclose(yaw, 0.6 + d_yaw)
    assert (pitch, zoom, pan_x, pan_y) == (0.5, 1.0, 0.0, 0.0)


def test_input_map_is_all_or_nothing():
    p = vx.Plot()
    assert p.input_map() == ("yaw", "pitch", "pan_x", "pan_y")
    with pytest.raises(ValueError) as info:
        p.set_input_map(drag_x="zoom", drag_y="tilt")
    assert str(info.value) == (
        "camera control must be 'yaw', 'pitch', 'pan_x', 'pan_y', 'zoom' or 'off', optionally prefixed with '-' "
        "to invert the axis, got \"tilt\"")
    assert p.input_map() == ("yaw", "pitch", "pan_x", "pan_y")
    for bad in ["", "-", "--yaw", "Yaw", " yaw"]:
        with pytest.raises(ValueError, match="camera control must be"):
            p.set_input_map(shift_drag_y=bad)
    p.set_input_map(drag_y="-off", shift_drag_x="-zoom")
    assert p.input_map() == ("yaw", "off", "-zoom", "pan_y")


# (name, 3D?, drag arguments, expected camera state)
DRAGS = [
    ("2D yaw acts as pan", False, (10, 0, False, 0.03, 1, 1, 0.15), (0.6, 0.5, 1.0, 10.0, 0.0)),
    ("2D pitch acts as pan", False, (0, -4, False, 0.03, 1, 2, 0.15), (0.6, 0.5, 1.0, 0.0, -8.0)),
    ("3D yaw", True, (10, 0, False, 0.03, 1, 1, 0.15), (0.3, 0.5, 1.0, 0.0, 0.0)),
    ("3D pitch", True, (0, 10, False, 0.03, 1, 1, 0.15), (0.6, 0.2, 1.0, 0.0, 0.0)),
    ("shift pans", True, (3, 4, True, 0.03, 2, 5, 0.15), (0.6, 0.5, 1.0, 6.0, 20.0)),
]


@pytest.mark.parametrize("name,is3d,drag,state", DRAGS, ids=[d[0] for d in DRAGS])
def test_apply_drag(name, is3d, drag, state):
    p = plot_3d() if is3d else plot_2d()
    p.apply_drag(*drag)
    assert close(p.camera_state(), state)


def test_zoom_binding_and_inversion():
    p = plot_2d()
    p.set_input_map(drag_y="-zoom")
    p.apply_drag(0, 2, False, 0, 0, 0, 0.5)
    assert math.isclose(p.camera_state()[2], math.exp(1.0))


@pytest.mark.parametrize("w,scale", [(0, 1.0), (500, 1.0), (750, 1.5), (1000, 2.0), (1500, 3.0), (4000, 3.0)])
def test_mark_scale(w, scale):
    assert vx.Plot.mark_scale(w) == scale
    assert vx.Plot().mark_scale(px_w=w) == scale


def test_hover_change_rule():
    p = vx.Plot()
    steps = [(3, True), (3, False), (("node", 3), False), (("edge", 3), True), (("edge", 4), True), (None, True),
             (None, False)]
    assert [p.set_hovered(e) for e, _ in steps] == [c for _, c in steps]
    assert p.set_hovered() is False
    with pytest.raises(ValueError, match="element kind must be 'node' or 'edge'"):
        p.set_hovered(("face", 1))
    assert p.set_hovered(("edge", 4)) is True  # the refused call changed nothing
    p.set_selected(("node", 10**6))  # stored without a range check
    p.set_selected()


def test_no_nodes():
    p = plot_2d()
    assert p.project_nodes(320, 200) == []
    assert p.node_count() == 0
    assert p.pick_px(320, 200, 100, 100, 50) is None
    assert p.pick_element_px(320, 200, 100, 100, 50) is None
    assert p.drag_node(320, 200, 0, 5, 5) is None
    assert p.is_3d() is False and p.vertex_count() == 0


@needs("add_scatter3d")
def test_3d_pick_round_trips_at_projected_nodes():
    p = vx.Plot()
    p.add_scatter3d([0, 1, 0, -1], [0, 0, 1, 0.5], [0, 0.5, 1, -1])
    p.rotate(0.3, -0.2)
    nodes = p.project_nodes(400, 300)
    assert len(nodes) == p.node_count() == 4
    for i, (x, y, _) in enumerate(nodes):
        assert p.pick_px(400, 300, x, y, 2.0) == i
        assert p.pick_element_px(400, 300, x, y, 2.0) == ("node", i)
    before = p.camera_state()
    assert p.drag_node(400, 300, 0, 5, 5) is None
    assert p.camera_state() == before
    assert p.is_3d() is True and p.vertex_count() >= 4


@needs("add_graph2d")
def test_2d_pick_round_trips_at_projected_nodes():
    p = vx.Plot()
    p.add_graph2d([0, 10, 20], [0, 5, 0], [(0, 1), (1, 2)], labels=["a", "b", "c"])
    nodes = p.project_nodes(640, 400)
    assert len(nodes) == p.node_count() == 3
    assert all(d == 0.0 for _, _, d in nodes)
    for i, (x, y, _) in enumerate(nodes):
        assert p.pick_px(640, 400, x, y, 1.0) == i
    # Halfway along the first edge lies no node but the edge.
    (x0, y0, _), (x1, y1, _) = nodes[0], nodes[1]
    mid = ((x0 + x1) / 2, (y0 + y1) / 2)
    assert p.pick_element_px(640, 400, *mid, 1.0, 4.0) == ("edge", 0)
    moved = p.drag_node(640, 400, 2, 10, 0)
    assert moved is not None and moved[0] > 20
    after = p.project_nodes(640, 400)
    assert math.isclose(after[2][0], nodes[2][0] + 10, abs_tol=1.0)
    assert math.isclose(after[0][0], nodes[0][0], abs_tol=1.0)  # the rest stays still
