"""A recipe list asking for more than a million records is refused from Python
and from the command line, before the records are built."""
import os
import subprocess

import edgetriangle as et

HUGE = b"MODEL_COUNT=100000\nMARKER_COUNT=100000\nFORMULA_COUNT=100000\n"


def write_list(folder, times):
    (folder / "huge").write_bytes(HUGE)
    lines = [f"RECIPE_COUNT={times}"]
    for i in range(times):
        lines += [f"RECIPE_NAME_{i:02d}=n", f"RECIPE_RECIPE_FILE_{i:02d}=huge"]
    path = folder / "list.ini"
    path.write_text("\n".join(lines) + "\n")
    return path


def test_a_list_over_the_record_bound_reads_as_unreadable(tmp_path, monkeypatch):
    monkeypatch.setenv("EDGETRIANGLE_RECIPE_DIR", str(tmp_path))
    path = write_list(tmp_path, 300)
    manager = et.RecipeManager()
    assert manager.ReadRecipeInfo(str(path)) == 0
    assert manager.GetRecipeInfoCount() == 0


def test_the_recipes_command_names_the_bound(tmp_path):
    tool = os.path.join(os.path.dirname(os.environ["EDGETRIANGLE_RENDER_SAMPLE"]), "..", "tools", "edgetriangle")
    path = write_list(tmp_path, 4)
    run = subprocess.run([tool, "recipes", str(path)], capture_output=True, text=True,
                         env={**os.environ, "EDGETRIANGLE_RECIPE_DIR": str(tmp_path)})
    assert run.returncode == 2
    assert "more than 1000000 models, markers and formulas" in run.stderr
