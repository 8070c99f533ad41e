#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The commands' package is layered: run/ at the bottom, importing/ and analysis/ side by
side above it, pictures/ above analysis/, report/ above pictures/, and the commands and
cli on top. Each layer imports only the layers below it: every module of a layer
imports with the layers above it (and its side's neighbour) hidden, and no import
statement anywhere in a module, however deep in a function, names a layer it may not.

Run by ctest; by hand: /usr/bin/python3 -B tests/commands/layers_test.py
"""

import ast
import os
import subprocess
import sys
import textwrap
import unittest

from fixtures import COMMANDS

PACKAGE = "price_correlation_tools"
TOP = os.path.join(COMMANDS, PACKAGE)
# Each layer and the layers it may import, besides itself and the package's own
# __init__ (its version).
BELOW = {
    "run": set(),
    "importing": {"run"},
    "analysis": {"run"},
    "pictures": {"run", "analysis"},
    "report": {"run", "analysis", "pictures"},
    "commands": {"run", "importing", "analysis", "pictures", "report", "cli"},
    "cli": {"run"},
}


def layer_of(module):
    """The layer of a module name such as price_correlation_tools.run.files, or None for
    the package itself."""
    parts = module.split(".")
    return parts[1] if len(parts) > 1 else None


def modules():
    """Every module of the package, by name, with its path."""
    found = {}
    for directory, _, names in os.walk(TOP):
        for name in names:
            if name.endswith(".py"):
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, COMMANDS)[:-3].split(os.sep)
                if relative[-1] == "__init__":
                    relative.pop()
                found[".".join(relative)] = path
    return found


def imported(module, path, known):
    """Every package module named by an import statement of MODULE (its file PATH);
    KNOWN holds the package's modules, to tell a module from a name imported from one."""
    with open(path, encoding="utf-8") as file:
        tree = ast.parse(file.read(), path)
    package = module if path.endswith("__init__.py") else module.rsplit(".", 1)[0]
    names = []
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            names += [alias.name for alias in node.names]
        elif isinstance(node, ast.ImportFrom):
            base = node.module or ""
            if node.level:
                parts = package.split(".")
                base = ".".join(parts[:len(parts) - node.level + 1] + ([base] if base else []))
            names += [base] + [f"{base}.{alias.name}" for alias in node.names
                               if f"{base}.{alias.name}" in known]
    return {name for name in names if name == PACKAGE or name.startswith(PACKAGE + ".")}


# Run in a fresh interpreter: hides the layers a layer may not import, then imports
# each of its modules.
HIDDEN_IMPORT = textwrap.dedent("""
    import importlib, importlib.abc, sys
    commands, hidden, wanted = sys.argv[1], set(sys.argv[2].split()), sys.argv[3:]
    sys.path.insert(0, commands)
    sys.dont_write_bytecode = True

    class Hide(importlib.abc.MetaPathFinder):
        def find_spec(self, name, path=None, target=None):
            parts = name.split(".")
            if parts[0] == "price_correlation_tools" and len(parts) > 1 and parts[1] in hidden:
                raise ImportError(f"{name} is hidden")
            return None

    sys.meta_path.insert(0, Hide())
    for module in wanted:
        importlib.import_module(module)
""")


class Layers(unittest.TestCase):
    def test_every_module_belongs_to_a_layer(self):
        for module in modules():
            layer = layer_of(module)
            self.assertTrue(layer is None or layer in BELOW, module)

    def test_no_import_runs_up_a_layer_or_across(self):
        found = modules()
        for module, path in sorted(found.items()):
            layer = layer_of(module)
            allowed = {layer} | BELOW.get(layer, set())
            for name in imported(module, path, found):
                target = layer_of(name)
                with self.subTest(module=module, imports=name):
                    if layer is None:
                        self.assertIsNone(target, "the package's __init__ imports no layer")
                    else:
                        self.assertTrue(target is None or target in allowed,
                                        f"{module} imports {name}")

    def test_each_layer_imports_with_the_layers_above_it_hidden(self):
        found = modules()
        for layer, below in BELOW.items():
            with self.subTest(layer=layer):
                hidden = set(BELOW) - below - {layer}
                wanted = sorted(module for module in found if layer_of(module) == layer)
                self.assertTrue(wanted)
                done = subprocess.run([sys.executable, "-B", "-c", HIDDEN_IMPORT, COMMANDS,
                                       " ".join(sorted(hidden)), *wanted],
                                      capture_output=True, text=True, check=False)
                self.assertEqual((done.returncode, done.stderr), (0, ""))

    def test_a_hidden_layer_is_refused(self):
        # The check can fail: the analysis does not import with the run's layer hidden.
        done = subprocess.run([sys.executable, "-B", "-c", HIDDEN_IMPORT, COMMANDS, "run",
                               f"{PACKAGE}.analysis.structure"],
                              capture_output=True, text=True, check=False)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("hidden", done.stderr)


if __name__ == "__main__":
    unittest.main()
