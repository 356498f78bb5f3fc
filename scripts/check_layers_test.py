"""check_layers.py on small trees of its own: a tree that keeps the rules
passes, and each way of breaking them is reported at its file.

    python3 scripts/check_layers_test.py
"""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent / "check_layers.py"
sys.path.insert(0, str(SCRIPT.parent))
import check_layers  # noqa: E402


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


# A tree that keeps every rule: each layer includes its own folder and those
# below, from the include roots and beside itself.
KEPT = {
    "harmonics/registers/register_traits.hpp": "#pragma once\n",
    "harmonics/registers/registers_avx2.hpp": '#include "registers/register_traits.hpp"\n',
    "harmonics/jets/taylor_jet.hpp": '#include "registers/register_traits.hpp"\n',
    "harmonics/recursion/potential_jet.hpp":
        '#include "jets/taylor_jet.hpp"\n#include "registers/registers_avx2.hpp"\n',
    "harmonics/evaluation/harmonics.hpp": '#include "recursion/potential_jet.hpp"\n',
    "harmonics/evaluation/harmonics.cpp": '#include "harmonics.hpp"\n#include <vector>\n',
    "function/asset_abi/argument_records.hpp": '#include "registers/register_traits.hpp"\n',
    "function/held_field.hpp":
        '#include "evaluation/harmonics.hpp"\n#include "asset_abi/argument_records.hpp"\n',
    "module/module.cpp": '#include "held_field.hpp"\n',
}

# Each case: files added to the kept tree, and the file and words the report
# must name.
BROKEN = [
    ("a jet reaches up to the recursion",
     {"harmonics/jets/taylor_jet.hpp": '#include "recursion/potential_jet.hpp"\n'},
     "harmonics/jets/taylor_jet.hpp", "which harmonics/jets may not include"),
    ("the registers name a jet",
     {"harmonics/registers/registers_avx2.hpp": '#include "jets/taylor_jet.hpp"\n'},
     "harmonics/registers/registers_avx2.hpp", "which harmonics/registers may not include"),
    ("the field library reaches the toolkit's side",
     {"harmonics/evaluation/harmonics.hpp": '#include "held_field.hpp"\n'},
     "harmonics/evaluation/harmonics.hpp", "from function"),
    ("the toolkit's side skips the evaluation face",
     {"function/held_field.hpp": '#include "jets/taylor_jet.hpp"\n'},
     "function/held_field.hpp", "which function may not include"),
    ("a folder with no row",
     {"harmonics/surfaces/fit.hpp": '#include "evaluation/harmonics.hpp"\n'},
     "harmonics/surfaces/fit.hpp", "has no row in ALLOWED"),
    ("an include found nowhere",
     {"harmonics/jets/jet_power.hpp": '#include "jets/missing.hpp"\n'},
     "harmonics/jets/jet_power.hpp", "nowhere under src"),
]


class CheckLayers(unittest.TestCase):
    def tree(self, extra):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        root = Path(directory.name) / "src"
        write_tree(root, {**KEPT, **extra})
        return root

    def run_script(self, root):
        return subprocess.run([sys.executable, str(SCRIPT), str(root)],
                              capture_output=True, text=True)

    def test_a_tree_that_keeps_the_rules_passes(self):
        root = self.tree({})
        self.assertEqual(check_layers.broken_rules(root), [])
        self.assertEqual(self.run_script(root).returncode, 0)

    def test_each_broken_rule_fails_at_its_file(self):
        for what, extra, where, words in BROKEN:
            with self.subTest(what):
                root = self.tree(extra)
                problems = check_layers.broken_rules(root)
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(where + ":"), problems[0])
                self.assertIn(words, problems[0])
                result = self.run_script(root)
                self.assertEqual(result.returncode, 1)
                self.assertIn(where, result.stdout)

    def test_every_layer_of_the_field_library_includes_only_downward(self):
        layers = [check_layers.REGISTERS, check_layers.JETS, check_layers.RECURSION,
                  check_layers.EVALUATION]
        for i, layer in enumerate(layers):
            self.assertEqual(check_layers.ALLOWED[layer], set(layers[:i + 1]), layer)


if __name__ == "__main__":
    unittest.main()
