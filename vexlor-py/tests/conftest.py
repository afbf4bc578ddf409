# The tests import the module from the build tree (PYTHONPATH=<build>/vexlor-py).
