"""Sub-pixel measurement for optical inspection.

The compiled module's classes and functions, re-exported; ``batch`` and
``report`` are pure-Python modules of this package.
"""

from ._edgetriangle import *  # noqa: F401,F403
from ._edgetriangle import __doc__  # noqa: F401
from ._edgetriangle import __version__  # noqa: F401
