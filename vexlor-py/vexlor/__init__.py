"""vexlor: charts, graphs and small 3D scenes drawn as real pixels in a terminal.

The native engine lives in ``vexlor._vexlor``; this package re-exports it.
"""

from ._vexlor import *  # noqa: F401,F403
from ._vexlor import __all__, __doc__ as _native_doc, __version__  # noqa: F401
