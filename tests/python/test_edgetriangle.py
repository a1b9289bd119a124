"""The Python module on the rendered sample part and on plain numpy rasters."""

import os
import subprocess
import threading

import numpy as np
import pytest

import edgetriangle as et


@pytest.fixture(scope="module")
def sample(tmp_path_factory):
    folder = tmp_path_factory.mktemp("sample")
    subprocess.run([os.environ["EDGETRIANGLE_RENDER_SAMPLE"], str(folder)], check=True)
    return folder


def inspect(sample):
    engine = et.EdgeTriangle()
    assert engine.SetImageModel(et.Image.load(sample / "model.png")) == 1
    recipe = et.RecipeTriangle.load(sample / "part.recipe")
    code = engine.ProcessTriangle(et.Image.load(str(sample / "source.png")), recipe)
    return code, engine


def test_full_inspection(sample):
    code, engine = inspect(sample)
    assert code == 1
    results = engine.results
    assert [m.m_Status for m in results.m_ResultMarker] == [1] * 6
    assert results.m_ResultModel[0].m_Left == 173 and results.m_ResultModel[0].m_Top == 121
    assert results.m_ResultMarker[0].m_Length == pytest.approx(32.5, abs=0.1)
    as_dict = results.to_dict()
    assert as_dict["m_ResultFormula"][0]["m_ResultName"] == "BarWidth"
    assert as_dict["m_ResultFormula"][0]["m_Value"] == pytest.approx(results.m_ResultMarker[0].m_Length)
    assert "m_RoiLeft=" in repr(et.RecipeMarker())


def test_engines_run_in_parallel_threads(sample):
    outcomes = [None] * 4

    def run(i):
        code, engine = inspect(sample)
        outcomes[i] = (code, engine.results.m_ResultMarker[0].m_Length)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(set(outcomes)) == 1 and outcomes[0][0] == 1


def test_one_engine_shared_by_threads_refuses_instead_of_racing(sample):
    code, engine = inspect(sample)
    expected = engine.results.m_ResultMarker[0].m_Length
    source = et.Image.load(sample / "source.png")
    recipe = et.RecipeTriangle.load(sample / "part.recipe")
    outcomes = []

    def run():
        for _ in range(10):
            try:
                outcomes.append(engine.ProcessTriangle(source, recipe))
                engine.results
            except RuntimeError as error:
                assert "another thread" in str(error)
                outcomes.append("busy")

    threads = [threading.Thread(target=run) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(outcomes) >= 40 and set(outcomes) <= {1, "busy"} and 1 in outcomes
    assert engine.results.m_ResultMarker[0].m_Length == expected


def test_profiles_of_the_last_line_measurement():
    band = np.zeros((10, 60), np.uint8)
    band[:, 20:40] = 100
    image = et.Image.from_numpy(np.pad(band, ((50, 40), (100, 40))))
    marker = et.RecipeMarker()
    marker.m_RoiLeft, marker.m_RoiTop, marker.m_RoiWidth, marker.m_RoiHeight = 100, 50, 60, 10
    engine = et.EdgeTriangle()
    assert engine.ProcessMarker(image, marker) == 1
    assert engine.results.m_ResultMarker[0].m_Length == pytest.approx(20.0)
    edge = engine.GetEdgeData()
    assert isinstance(edge, np.ndarray) and edge.dtype == np.float64 and edge.size == 64
    assert [e.m_Selected for e in engine.GetEdgeResult()] == [1, 2]
    np.testing.assert_allclose(engine.GetImageData()[18:22], [0, 0, 100, 100])


@pytest.mark.parametrize("shape,dtype", [((7, 9), np.uint8), ((5, 6, 3), np.uint8), ((4, 5, 4), np.uint8),
                                         ((6, 7), np.int16)])
def test_images_to_and_from_numpy(shape, dtype, tmp_path):
    rng = np.random.default_rng(1)
    array = rng.integers(np.iinfo(dtype).min, np.iinfo(dtype).max, size=shape, dtype=dtype)
    image = et.Image.from_numpy(array)
    pixels = image.to_numpy()
    np.testing.assert_array_equal(pixels, array)
    np.testing.assert_array_equal(et.Image.from_numpy(array[:, ::-1]).to_numpy(), array[:, ::-1])
    # A copy: writing it leaves the image alone, and it outlives a reload of the image.
    pixels[...] = 0
    np.testing.assert_array_equal(image.to_numpy(), array)
    kept = image.to_numpy()
    et.Image(3, 2).save(tmp_path / "small.png")
    assert image.LoadImageA(str(tmp_path / "small.png")) == 1 and image.to_numpy().shape == (2, 3)
    np.testing.assert_array_equal(kept, array)


def test_image_files(tmp_path):
    array = np.arange(12 * 10, dtype=np.uint8).reshape(10, 12)
    path = str(tmp_path / "a.png")
    et.Image.from_numpy(array).save(path)
    np.testing.assert_array_equal(et.Image.load(path).to_numpy(), array)


def neighbourhoods(a):
    """The nine shifted views of the interior of a, as int arrays."""
    h, w = a.shape
    return [a[1 + dy:h - 1 + dy, 1 + dx:w - 1 + dx].astype(np.int32) for dy in (-1, 0, 1) for dx in (-1, 0, 1)]


def test_toolbox_equals_plain_numpy():
    rng = np.random.default_rng(7)
    a = rng.integers(0, 256, size=(37, 53), dtype=np.uint8)
    b = rng.integers(0, 256, size=(37, 53), dtype=np.uint8)
    np.testing.assert_array_equal(et.image_thresholding(a, 100), np.where(a > 100, 255, 0))
    np.testing.assert_array_equal(et.image_or(a, b), a | b)
    np.testing.assert_array_equal(et.image_and(a, b), a & b)
    np.testing.assert_array_equal(et.image_exclusive_or(a, b), a ^ b)
    n = neighbourhoods(a)
    np.testing.assert_array_equal(et.image_average(a)[1:-1, 1:-1], np.minimum(sum(n) >> 3, 255))
    np.testing.assert_array_equal(et.image_erode(a)[1:-1, 1:-1], np.bitwise_and.reduce(n))
    np.testing.assert_array_equal(et.image_dilate(a)[1:-1, 1:-1], np.bitwise_or.reduce(n))
    tl, tc, tr, ml, _, mr, bl, bc, br = n
    gx = (tr + 2 * mr + br) - (tl + 2 * ml + bl)
    gy = (bl + 2 * bc + br) - (tl + 2 * tc + tr)
    np.testing.assert_array_equal(et.image_sobel_edge(a)[1:-1, 1:-1], np.minimum((abs(gx) + abs(gy)) >> 1, 255))
    np.testing.assert_array_equal(et.image_sobel_edge_signed(a)[1:-1, 1:-1], -(gx + gy) // 2)
    np.testing.assert_array_equal(et.image_resize_half(a), a[:36:2, :52:2])
    np.testing.assert_array_equal(et.image_resize_one_eighth(a), a[:32:8, :48:8])
    # Read-only and strided sources are valid, and stay as they were.
    frozen = np.frombuffer(a.tobytes(), np.uint8).reshape(a.shape)
    np.testing.assert_array_equal(et.image_erode(frozen), et.image_erode(a))
    np.testing.assert_array_equal(et.image_and(frozen, b.T.copy().T), a & b)
    np.testing.assert_array_equal(et.image_thresholding(a[:, ::2], 100), np.where(a[:, ::2] > 100, 255, 0))


def test_blob_analysis_and_thinning():
    raster = np.zeros((20, 30), np.uint8)
    raster[3:6, 3:13] = 255      # extent 10
    raster[8:17, 18:27] = 255    # extent 9
    regions, marked = et.image_blob_analysis(raster)
    assert [r.GetExtent() for r in regions] == [10, 9]
    assert regions[0].points.shape == (30, 2) and tuple(regions[0].points[0]) == (3, 3)
    assert set(np.unique(marked)) == {0, 128}
    thin = et.image_thinning(np.pad(np.full((3, 10), 255, np.uint8), 2))
    np.testing.assert_array_equal(np.nonzero(thin)[0], [3] * 10)


@pytest.mark.parametrize("call,message", [
    (lambda: et.image_erode(np.zeros((5, 5), np.float32)), "uint8"),
    (lambda: et.image_erode(np.zeros((5, 5, 3), np.uint8)), "2-D"),
    (lambda: et.image_or(np.zeros((5, 5), np.uint8), np.zeros((5, 6), np.uint8)), "differ in size"),
    (lambda: et.Image.from_numpy(np.zeros((4, 4), np.float64)), "dtype"),
    (lambda: et.Image.from_numpy(np.zeros((4, 4), ">i2")), "native-order int16"),
    (lambda: et.Image.from_numpy(np.zeros((4, 4), bool)), "dtype"),
    (lambda: et.Image.from_numpy(np.zeros((4, 4, 3), np.int16)), "int16 takes 1"),
    (lambda: et.Image.from_numpy(np.zeros((4, 4, 5), np.uint8)), "channels"),
    (lambda: et.Image.from_numpy(np.zeros((0, 4), np.uint8)), "empty"),
    (lambda: et.Image.load("/nonexistent/x.png"), "cannot read"),
    (lambda: et.RecipeTriangle.load("/nonexistent/x.recipe"), "cannot read"),
    (lambda: et.Image(0, 5), "cannot create"),
    (lambda: et.image_resize_one_eighth(np.zeros((4, 4), np.uint8)), "too small"),
    (lambda: et.get_edge_data(np.zeros((3, 9), np.uint8)), "edge profile"),
])
def test_bad_arguments_raise_value_error(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_recipe_files_round_trip(tmp_path):
    recipe = et.RecipeTriangle()
    marker = et.RecipeMarker()
    marker.m_RoiLeft = 12
    recipe.AddRecipeMarker(marker)
    recipe.AddRecipeFormula(et.RecipeFormula("Width", "[%1_L]"))
    path = str(tmp_path / "r.recipe")
    recipe.save(path)
    again = et.RecipeTriangle.load(path)
    assert again.m_RecipeMarker[0].m_RoiLeft == 12
    assert again.m_RecipeFormula[0].m_Formulation == "[%1_L]"
    assert et.EdgeTriangle.CheckFormulationString("[%1_L]*2", again) == (1, "0_Length*2")
    # Names need not be UTF-8 (cp1252 stations): they read and write back byte for byte.
    (tmp_path / "latin.recipe").write_bytes(b"FORMULA_COUNT=1\nFORMULA_RESULT_NAME_00=L\xe4nge\n")
    latin = et.RecipeTriangle.load(tmp_path / "latin.recipe")
    assert latin.m_RecipeFormula[0].m_ResultName == "L\udce4nge" and "L\\udce4nge" in repr(latin)
    latin.save(tmp_path / "again.recipe")
    assert b"FORMULA_RESULT_NAME_00=L\xe4nge\n" in (tmp_path / "again.recipe").read_bytes()
    with pytest.raises(ValueError, match="line break"):
        bad = et.RecipeTriangle()
        bad.AddRecipeFormula(et.RecipeFormula("a\nb", "1"))
        bad.save(path)
