"""Builds the native module with the project's own CMake build.

`pip install --no-build-isolation .` runs CMake (which must be installed, with
a C++ compiler and the libraries tools/setup.sh installs) and places
_vexlor.abi3.so inside the package. Nothing is downloaded.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def limited_api_tag():
    """The wheel's Python tag, "cp311" for 3.11: the oldest CPython whose stable
    ABI the module is built for, read from the Py_LIMITED_API value the CMake
    build compiles it with, so that the wheel installs on that version and
    every later one."""
    text = (ROOT / "vexlor-py" / "CMakeLists.txt").read_text()
    hexversion = int(re.search(r"Py_LIMITED_API=0x([0-9A-Fa-f]{8})", text).group(1), 16)
    return f"cp{hexversion >> 24}{(hexversion >> 16) & 0xFF}"


class CMakeExtension(Extension):
    def __init__(self):
        super().__init__("vexlor._vexlor", sources=[], py_limited_api=True)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
                        "-DVEXLOR_BUILD_TESTS=OFF", "-DVEXLOR_BUILD_BENCH=OFF",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "vexlor_py", "-j", str(os.cpu_count() or 2)],
                       check=True)
        built = build_dir / "vexlor-py" / "vexlor" / "_vexlor.abi3.so"
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)

    def get_ext_filename(self, fullname):
        # The stable-ABI file name, whatever the running interpreter's own tag is.
        return os.path.join(*fullname.split(".")) + ".abi3.so"


setup(ext_modules=[CMakeExtension()], cmdclass={"build_ext": CMakeBuild},
      options={"bdist_wheel": {"py_limited_api": limited_api_tag()}})
