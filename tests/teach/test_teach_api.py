"""The teach server's JSON API, driven as a script drives it: over HTTP, against the CLI's own answers."""

import http.client
import json
import os
import re
import socket
import subprocess
import threading
import time

import pytest

from conftest import TOOL


def cli(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True)


def test_recipe_round_trip(server):
    status, headers, body = server.call("GET", "/api/recipe")
    assert status == 200 and headers["Content-Type"].startswith("text/plain")
    assert body == server.recipe.read_bytes()  # exactly what WriteRecipe wrote

    edited = body.decode().replace("MARKER_EDGE_POSI_THRES_00=5.00000000", "MARKER_EDGE_POSI_THRES_00=7.5")
    edited = edited.replace("MARKER_TYPE_BAND_01=3\n", "")  # a missing key reads as its file default
    edited += "MARKER_EDGE_POSI_THRESH_00=1\n"
    status, _, answer = server.call("PUT", "/api/recipe", edited.encode(), "text/plain")
    assert status == 200
    answer = json.loads(answer)
    assert answer["lint"] == [{"line": edited.count("\n"), "message": "unknown key MARKER_EDGE_POSI_THRESH_00: it is "
                               "ignored (nearest known key: MARKER_EDGE_POSI_THRES_00)"}]
    assert [f["ok"] for f in answer["formulas"]] == [True] * 5
    assert answer["formulas"][0]["readable"] == "0_Length"
    headers = server.call("POST", "/api/inspect?image=model", b"{}", "application/json")[1]
    assert int(headers["X-Recipe-Revision"]) == answer["revision"]  # the answer names the recipe it measured
    text = server.call("GET", "/api/recipe")[2].decode()
    assert "MARKER_EDGE_POSI_THRES_00=7.50000000\n" in text and "MARKER_TYPE_BAND_01=3\n" in text
    assert text == answer["recipe"]


def test_images(server, sample):
    status, _, body = server.call("GET", "/api/images")
    images = json.loads(body)
    assert status == 200
    assert images["model"] == {"name": str(sample / "model.png"), "width": 320, "height": 240}
    assert [s["name"] for s in images["sources"]] == server.images
    assert [os.path.basename(s) for s in server.images] == ["a-source.png", "b-shifted.png", "c-brighter-noisy.png",
                                                           "d-blank.png"]
    for which in ("model", "0", "3"):
        status, headers, png = server.call("GET", "/api/image?image=" + which)
        assert status == 200 and headers["Content-Type"] == "image/png" and png.startswith(b"\x89PNG\r\n\x1a\n")


def test_inspect_gives_the_commands_json(server, sample):
    run = cli("inspect", "--format", "json", "--recipe", str(server.recipe), "--model", str(sample / "model.png"),
              "--source", *server.images)
    expected = [json.loads(line) for line in run.stdout.splitlines()]
    assert len(expected) == 4
    for index, want in enumerate(expected):
        status, _, body = server.call("POST", f"/api/inspect?image={index}", b"{}", "application/json")
        assert status == 200
        assert json.loads(body) == want
    assert expected[0]["ok"] and expected[0]["markers"][0]["length"] == pytest.approx(32.459, abs=1e-3)
    assert expected[1]["model_origin"] == {"x": 180.0, "y": 117.0}
    assert expected[3]["models"][0]["status"] != 1  # the blank image: not found


def test_inspect_on_the_model_image_measures_markers_only(server):
    status, _, body = server.call("POST", "/api/inspect?image=model", b"{}", "application/json")
    result = json.loads(body)
    assert status == 200 and result["code"] == 1
    assert result["models"][0]["status"] == 0 and result["model_origin"] is None
    assert [m["status"] for m in result["markers"]] == [1] * 6
    assert result["markers"][0]["model_frame"]["first"]["x"] == pytest.approx(40.3, abs=0.05)  # the drawn edge
    assert result["formulas"][0]["value"] == pytest.approx(result["markers"][0]["length"])


def test_profile_as_the_profile_command_computes_it(server, sample):
    status, _, body = server.call("POST", "/api/profile?image=model&marker=1", b"{}", "application/json")
    profile = json.loads(body)
    assert status == 200 and profile["status"] == 1 and profile["along"] == "x"
    printed = cli("profile", "--recipe", str(server.recipe), "--image", str(sample / "model.png"), "--marker", "1").stdout
    first, second, length = map(float, re.search(r"first (\S+)  second (\S+)  length (\S+)", printed).groups())
    assert (round(profile["first"], 4), round(profile["second"], 4), round(profile["length"], 4)) == (first, second, length)
    rows = re.findall(r"^\s+(\d+)\s+(\S+)\s+(\S+)\s+(\S+)$", printed, re.M)
    assert len(rows) == len(profile["edge"]) == len(profile["intensity"])
    assert all(f"{profile['edge'][int(i)]:.4f}" == e for i, _, e, _ in rows)
    chosen = {e["selected"]: e["position"] for e in profile["edges"] if e["selected"]}
    assert chosen["first"] + 20 == pytest.approx(profile["first"])  # positions count from the region's left
    assert profile["rising_threshold"] == 5.0 and profile["falling_threshold"] == -5.0

    # On a source image the marker is measured in the found model's frame: the same bar, the same length.
    shifted = json.loads(server.call("POST", "/api/profile?image=1&marker=1", b"{}", "application/json")[2])
    assert shifted["length"] == pytest.approx(profile["length"], abs=0.05)


def test_save_writes_a_file_that_reads_back(server, sample):
    text = server.call("GET", "/api/recipe")[2].decode().replace("MARKER_COUNT=6", "MARKER_COUNT=5")
    assert server.call("PUT", "/api/recipe", text.encode(), "text/plain")[0] == 200
    status, _, body = server.call("POST", "/api/save", b"{}", "application/json")
    answer = json.loads(body)
    assert status == 200 and answer["recipe"] == str(server.recipe) and answer["model"] is None
    assert server.recipe.read_text() == server.call("GET", "/api/recipe")[2].decode()
    assert "MARKER_COUNT=5\n" in server.recipe.read_text()
    lint = cli("lint", "--recipe", str(server.recipe), "--model", str(sample / "model.png")).stdout.splitlines()
    assert [f"{server.recipe}:{f['line']}: {f['message']}" if f["line"] else f"{server.recipe}: {f['message']}"
            for f in answer["lint"]] == ([] if lint == [f"{server.recipe}: no findings"] else lint)
    leftovers = [p.name for p in server.recipe.parent.iterdir() if p.name != "part.recipe"]
    assert leftovers == []  # the atomic write leaves no temporary file


def test_a_model_taught_from_a_source_is_saved_beside_the_recipe(server):
    cut = {"image": 1, "left": 180, "top": 117, "width": 320, "height": 240}
    status, _, body = server.call("POST", "/api/model", json.dumps(cut).encode(), "application/json")
    assert status == 200 and json.loads(body)["model"]["width"] == 320
    result = json.loads(server.call("POST", "/api/inspect?image=0", b"{}", "application/json")[2])
    assert result["models"][0]["status"] == 1 and result["markers"][0]["status"] == 1
    answer = json.loads(server.call("POST", "/api/save", b"{}", "application/json")[2])
    assert answer["model"] == str(server.recipe.parent / "part.model.png")
    assert (server.recipe.parent / "part.model.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def raw(server, method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    try:
        connection.request(method, path, body=body, headers=headers or {})
        answer = connection.getresponse()
        return answer.status, dict(answer.getheaders()), answer.read()
    finally:
        connection.close()


def test_refusals_leave_the_server_serving(server):
    bearer = {"Authorization": "Bearer " + server.token}
    wrong = "0" * len(server.token)
    json_body = {"Content-Type": "application/json"}
    cases = [
        # (what, method, path, body, headers, status)
        ("no token", "GET", "/api/recipe", None, {}, 401),
        ("no token on the page", "GET", "/", None, {}, 401),
        ("wrong bearer token", "GET", "/api/recipe", None, {"Authorization": "Bearer " + wrong}, 401),
        ("wrong cookie", "GET", "/api/recipe", None, {"Cookie": "edgetriangle_token=" + wrong}, 401),
        ("wrong token in the address", "GET", "/?token=" + wrong, None, {}, 401),
        ("token in the address of a call", "GET", "/api/recipe?token=" + server.token, None, {}, 401),
        ("foreign Host", "GET", "/api/recipe", None, {**bearer, "Host": f"evil.example:{server.port}"}, 403),
        ("foreign Host, other port", "GET", "/api/recipe", None, {**bearer, "Host": "127.0.0.1:1"}, 403),
        ("oversized body", "PUT", "/api/recipe", b"MODEL_COUNT=1\n" * 400000, {**bearer, "Content-Type": "text/plain"}, 413),
        ("bad JSON", "POST", "/api/model", b"{not json", {**bearer, **json_body}, 400),
        ("JSON of the wrong shape", "POST", "/api/model", b'{"image": "0"}', {**bearer, **json_body}, 400),
        ("rectangle past the image", "POST", "/api/model", json.dumps({"image": 0, "left": 600, "top": 0, "width": 100, "height": 100}).encode(), {**bearer, **json_body}, 422),
        ("rectangle of huge numbers", "POST", "/api/model", json.dumps({"image": 0, "left": 2**62, "top": 0, "width": 2**62, "height": 8}).encode(), {**bearer, **json_body}, 422),
        ("bad image number", "POST", "/api/inspect?image=4", b"{}", {**bearer, **json_body}, 404),
        ("image number that is no number", "GET", "/api/image?image=-1", None, bearer, 404),
        ("image path", "GET", "/api/image?image=/etc/passwd", None, bearer, 404),
        ("marker past the recipe", "POST", "/api/profile?image=model&marker=7", b"{}", {**bearer, **json_body}, 404),
        ("profile of a circle", "POST", "/api/profile?image=model&marker=4", b"{}", {**bearer, **json_body}, 422),
        ("a count beyond the library's limit", "PUT", "/api/recipe", b"MARKER_COUNT=100001\n", {**bearer, "Content-Type": "text/plain"}, 422),
        ("a NUL in the recipe", "PUT", "/api/recipe", b"MODEL_COUNT=1\x00\n", {**bearer, "Content-Type": "text/plain"}, 400),
        ("recipe as a form", "PUT", "/api/recipe", b"MODEL_COUNT=1", {**bearer, "Content-Type": "application/x-www-form-urlencoded"}, 415),
        ("save without a body", "POST", "/api/save", b"", {**bearer, **json_body}, 415),
        ("save by GET", "GET", "/api/save", None, bearer, 404),
        ("a page that is not there", "GET", "/web/../../etc/passwd", None, bearer, 404),
    ]
    before = server.call("GET", "/api/recipe")[2]
    for what, method, path, body, headers, status in cases:
        got, answer_headers, answer = raw(server, method, path, body, headers)
        assert got == status, what
        assert not any(k.lower().startswith("access-control-") for k in answer_headers), what
        if status != 401:
            reason = json.loads(answer)["error"]
            assert reason and "\n" not in reason, what
        assert server.process.poll() is None, what
    assert server.call("GET", "/api/recipe") [2] == before  # nothing refused changed the recipe
    assert server.call("POST", "/api/inspect?image=0", b"{}", "application/json")[0] == 200


def test_a_marker_past_the_image(server):
    text = server.call("GET", "/api/recipe")[2].decode().replace("MARKER_ROI_LEFT_00=20\n", "MARKER_ROI_LEFT_00=300\n")
    assert server.call("PUT", "/api/recipe", text.encode(), "text/plain")[0] == 200
    status, _, body = server.call("POST", "/api/profile?image=model&marker=1", b"{}", "application/json")
    assert status == 422 and json.loads(body)["error"] == "marker 1's region is empty or not inside the 320x240 image it is measured in"
    # The inspection reports it as the library does, beside the markers that were measured.
    result = json.loads(server.call("POST", "/api/inspect?image=model", b"{}", "application/json")[2])
    assert [m["status"] for m in result["markers"]] == [-3, 1, 1, 1, 1, 1]


def test_the_token_in_the_address_becomes_a_strict_cookie(server):
    status, headers, _ = raw(server, "GET", "/?token=" + server.token)
    assert status == 303 and headers["Location"].endswith("/")
    cookie = headers["Set-Cookie"]
    assert cookie.startswith(f"edgetriangle_token={server.token};")
    assert "HttpOnly" in cookie and "SameSite=Strict" in cookie
    status, headers, page = raw(server, "GET", "/", headers={"Cookie": f"edgetriangle_token={server.token}"})
    assert status == 200 and b"<script type=\"module\"" in page
    assert "frame-ancestors 'none'" in headers["Content-Security-Policy"]
    for host in ("localhost", "127.0.0.1", "[::1]"):
        assert raw(server, "GET", "/api/images", headers={"Host": f"{host}:{server.port}", "Cookie": cookie.split(";")[0]})[0] == 200


def test_two_clients_at_once_last_write_wins(server):
    base = server.call("GET", "/api/recipe")[2].decode()
    texts = [base.replace("MARKER_ROI_WIDTH_00=72", f"MARKER_ROI_WIDTH_00={w}") for w in (60, 64)]
    failures = []

    def client(text):
        for _ in range(25):
            if server.call("PUT", "/api/recipe", text.encode(), "text/plain")[0] != 200:
                failures.append("put")
            result = json.loads(server.call("POST", "/api/inspect?image=0", b"{}", "application/json")[2])
            if result["markers"][0]["status"] != 1 or len(result["markers"]) != 6:
                failures.append(result["markers"][0]["status_text"])

    threads = [threading.Thread(target=client, args=(t,)) for t in texts]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
    assert server.call("GET", "/api/recipe")[2].decode() in texts


def test_without_a_recipe_file_nothing_is_written(sample, tmp_path):
    from conftest import Server
    running = Server(["--model", str(sample / "model.png")], cwd=tmp_path)
    try:
        assert running.images == []
        text = running.call("GET", "/api/recipe")[2].decode()
        assert text.startswith("MODEL_COUNT=1\nMARKER_COUNT=0\nFORMULA_COUNT=0\n")
        status, _, body = running.call("POST", "/api/save", b"{}", "application/json")
        assert status == 409 and "--recipe" in json.loads(body)["error"]
        assert list(tmp_path.iterdir()) == []
    finally:
        assert running.stop() == 0


def test_unreadable_inputs_stop_at_start(sample, tmp_path):
    (tmp_path / "bad.recipe").write_text("MARKER_COUNT=100001\n")
    for args, message in [
        (["--model", str(tmp_path / "missing.png")], "cannot read the model image"),
        (["--model", str(sample / "model.png"), "--recipe", str(tmp_path / "bad.recipe")], "cannot read the recipe"),
        (["--model", str(sample / "model.png"), "--sources", str(tmp_path)], "no PGM/PPM, PNG or BMP images"),
    ]:
        run = subprocess.run([TOOL, "teach", *args], capture_output=True, text=True, timeout=30)
        assert run.returncode == 2 and message in run.stderr and run.stdout == ""


def test_another_host_is_listened_on_with_a_warning(sample, tmp_path):
    process = subprocess.Popen([TOOL, "teach", "--model", str(sample / "model.png"), "--host", "127.0.0.2"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = process.stdout.readline()
        assert line.startswith("http://127.0.0.2:")
        assert "warning" in process.stderr.readline()
    finally:
        process.terminate()
        process.wait(timeout=10)
        process.stdout.close()
        process.stderr.close()


def test_a_new_recipe_in_a_missing_folder_is_not_saved(sample, tmp_path):
    from conftest import Server
    running = Server(["--model", str(sample / "model.png"), "--recipe", str(tmp_path / "gone" / "new.recipe")],
                     cwd=tmp_path)
    try:
        status, _, body = running.call("POST", "/api/save", b"{}", "application/json")
        assert status == 500 and json.loads(body)["error"].endswith("no folder " + str(tmp_path / "gone"))
        assert running.call("GET", "/api/recipe")[0] == 200
    finally:
        assert running.stop() == 0


def open_slow(port, count):
    """`count` connections that have sent the first bytes of a request's headers and no more."""
    sockets = []
    for _ in range(count):
        s = socket.create_connection(("127.0.0.1", port), timeout=5)
        s.sendall(b"GET /api/recipe HTTP/1.1\r\nHo")
        sockets.append(s)
    return sockets


def test_clients_that_send_slowly_do_not_stop_the_others(server):
    slow = open_slow(server.port, 200)
    try:
        answered = []
        for round in range(10):
            for s in slow[round::10]:  # a byte a second for each of them
                s.sendall(b"s")
            connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=5)
            connection.request("GET", "/api/images", headers={"Authorization": "Bearer " + server.token})
            answered.append(connection.getresponse().status)
            connection.close()
            time.sleep(0.1)
        assert answered == [200] * 10
    finally:
        for s in slow:
            s.close()


def test_a_request_that_does_not_arrive_whole_is_not_waited_for(server):
    s = open_slow(server.port, 1)[0]
    try:
        started = time.monotonic()
        closed = False
        while not closed and time.monotonic() - started < 30:
            time.sleep(1)
            try:
                s.sendall(b"s")
                s.settimeout(0.01)
                closed = s.recv(4096) == b""
            except socket.timeout:
                pass
            except OSError:
                closed = True
        assert closed and 9 < time.monotonic() - started < 30  # the request's headers have 10 s
    finally:
        s.close()


def test_state_changes_refused_as_a_whole(server):
    bearer = {"Authorization": "Bearer " + server.token}
    json_body = {**bearer, "Content-Type": "application/json"}
    text = server.call("GET", "/api/recipe")[2].decode()
    assert server.call("PUT", "/api/recipe", text.replace("MARKER_COUNT=6", "MARKER_COUNT=5").encode(), "text/plain")[0] == 200
    origin = f"http://127.0.0.1:{server.port}"
    cases = [
        # (what, method, path, body, headers, status)
        ("save with a body that is no JSON", "POST", "/api/save", b"{garbage", json_body, 400),
        ("save with a JSON array", "POST", "/api/save", b"[]", json_body, 400),
        ("save with a JSON string", "POST", "/api/save", b'"save"', json_body, 400),
        ("model with a JSON array", "POST", "/api/model", b"[0, 0, 0, 8, 8]", json_body, 400),
        ("save from another site", "POST", "/api/save", b"{}", {**json_body, "Origin": "http://evil.example"}, 403),
        ("save from another port", "POST", "/api/save", b"{}", {**json_body, "Origin": "http://127.0.0.1:1"}, 403),
        ("save from an opaque origin", "POST", "/api/save", b"{}", {**json_body, "Origin": "null"}, 403),
        ("recipe from another site", "PUT", "/api/recipe", b"MODEL_COUNT=1\n",
         {**bearer, "Content-Type": "text/plain", "Origin": "https://127.0.0.1:%d" % server.port}, 403),
        ("image with a leading zero", "GET", "/api/image?image=00", None, bearer, 404),
        ("inspect of image 01", "POST", "/api/inspect?image=01", b"{}", json_body, 404),
        ("marker with a leading zero", "POST", "/api/profile?image=model&marker=01", b"{}", json_body, 404),
    ]
    written = server.recipe.read_bytes()
    for what, method, path, body, headers, status in cases:
        got, _, answer = raw(server, method, path, body, headers)
        assert got == status, what
        assert json.loads(answer)["error"], what
    assert server.recipe.read_bytes() == written  # nothing was saved
    assert "MARKER_COUNT=5\n" in server.call("GET", "/api/recipe")[2].decode()

    # The page's own origin, and the scheme's name in any case.
    for headers in ({**json_body, "Origin": origin}, {**json_body, "Origin": f"http://localhost:{server.port}",
                                                      "Host": f"localhost:{server.port}"},
                    {"Authorization": "bearer " + server.token, "Content-Type": "application/json"},
                    {"Authorization": "BEARER " + server.token, "Content-Type": "application/json"}):
        assert raw(server, "POST", "/api/inspect?image=0", b"{}", headers)[0] == 200, headers
    assert raw(server, "GET", "/api/recipe", None, {**bearer, "Origin": "http://evil.example"})[0] == 200
    assert raw(server, "GET", "/api/image?image=0", None, bearer)[0] == 200


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))


def test_the_work_of_a_request_is_bounded(server, sample, tmp_path):
    cases = [
        (b"MODEL_COUNT=1\nMARKER_COUNT=100000\nFORMULA_COUNT=100000\n", "the recipe has 100000 markers"),
        (b"MODEL_COUNT=100000\nMARKER_COUNT=0\nFORMULA_COUNT=0\n", "the recipe has 100000 models"),
        (b"MODEL_COUNT=1\nMARKER_COUNT=0\nFORMULA_COUNT=10001\n", "the recipe has 10001 formulas"),
    ]
    before = server.call("GET", "/api/recipe")[2]
    for body, reason in cases:
        status, _, answer = server.call("PUT", "/api/recipe", body, "text/plain")
        assert status == 422 and json.loads(answer)["error"].startswith(reason + "; teach works on at most")
    assert server.call("GET", "/api/recipe")[2] == before

    # The most it takes is answered, and its memory is given back.
    largest = b"MODEL_COUNT=1\nMARKER_COUNT=10000\nFORMULA_COUNT=10000\n"
    assert server.call("PUT", "/api/recipe", largest, "text/plain")[0] == 200
    assert server.call("POST", "/api/inspect?image=0", b"{}", "application/json")[0] == 200
    first = rss_kb(server.process.pid)
    for _ in range(4):
        assert server.call("PUT", "/api/recipe", largest, "text/plain")[0] == 200
        assert server.call("POST", "/api/inspect?image=0", b"{}", "application/json")[0] == 200
    assert rss_kb(server.process.pid) < first + 50000

    # A recipe file beyond it stops teach at start, with the reason.
    (tmp_path / "large.recipe").write_bytes(cases[1][0])
    run = subprocess.run([TOOL, "teach", "--model", str(sample / "model.png"), "--recipe", str(tmp_path / "large.recipe")],
                         capture_output=True, text=True, timeout=30)
    assert run.returncode == 2 and "the recipe has 100000 models; teach works on at most 16" in run.stderr


def test_lint_quotes_the_start_of_a_long_line(server, sample, tmp_path):
    long_key = "MARKER_" + "X" * 5000
    long_value = "1" + "5" * 5000
    long_formula = "[%1_L]+" + "1+" * 3000 + "1"
    text = server.call("GET", "/api/recipe")[2].decode()
    text = text.replace("MARKER_EDGE_POSI_THRES_00=5.00000000", "MARKER_EDGE_POSI_THRES_00=" + long_value)
    text = text.replace("FORMULA_FORMULATION_00=[%1_L]", "FORMULA_FORMULATION_00=" + long_formula.replace("%1", "%9"))
    text += f"{long_key}=1\n{long_key}=2\n"
    status, _, answer = server.call("PUT", "/api/recipe", text.encode(), "text/plain")
    assert status == 200
    lines = text.split("\n")
    findings = json.loads(answer)["lint"]
    assert len(findings) >= 4
    for finding in findings:
        line = lines[finding["line"] - 1]
        assert len(finding["message"]) < 400, finding["message"][:80]
        if len(line) > 200:
            quoted = next(part for part in (line, line.split("=", 1)[0], line.split("=", 1)[1]) if part[:100] in finding["message"])
            assert quoted[:200] + "…" in finding["message"] and quoted[:201] not in finding["message"]
    recipe = tmp_path / "long.recipe"
    recipe.write_text(text)
    printed = cli("lint", "--recipe", str(recipe), "--model", str(sample / "model.png")).stdout.splitlines()
    assert printed and all(len(line) < 400 + len(str(recipe)) for line in printed)


def test_the_field_catalogue_is_served_as_the_command_lists_it(server):
    status, headers, body = server.call("GET", "/api/fields")
    assert status == 200 and headers["Content-Type"].startswith("application/json")
    served = json.loads(body)
    assert served == json.loads(cli("keys", "--format", "json").stdout)
    keys = [f["key"] for f in served["fields"]]
    recipe = server.recipe.read_text()
    # Every key the library writes is in the catalogue, and the catalogue's defaults are what it writes.
    for line in recipe.splitlines():
        key = re.sub(r"\d+$", "", line.split("=", 1)[0])
        assert key in keys, key
    assert raw(server, "GET", "/api/fields")[0] == 401  # the token is required, as on every route
    assert raw(server, "GET", "/api/fields", headers={"Host": "evil.example",
                                                      "Authorization": "Bearer " + server.token})[0] == 403


def test_lint_refuses_what_the_reader_would_misread_one_key_at_a_time(server):
    catalogue = json.loads(server.call("GET", "/api/fields")[2])
    base = server.call("GET", "/api/recipe")[2].decode()
    for field in catalogue["fields"]:
        if field["group"] not in ("model", "marker") or not (field.get("choices") or "max" in field):
            continue
        kind_key = catalogue["groups"][field["group"]]["kind_key"]
        if field["key"] == kind_key:
            continue
        bad = max(c[0] for c in field["choices"]) + 7 if field.get("choices") else field["max"] + 1
        text = "".join(line + "\n" for line in base.splitlines() if not line.startswith(field["key"] + "00="))
        # The first record, with the kind the field acts on.
        kind = field["kinds"][0] if field["kinds"] else 0
        text = re.sub(rf"^{kind_key}00=.*$", f"{kind_key}00={kind}", text, flags=re.M)
        value = str(int(bad)) if field["type"] == "integer" else f"{bad:.8f}"
        text += f"{field['key']}00={value}\n"
        answer = json.loads(server.call("PUT", "/api/recipe", text.encode(), "text/plain")[2])
        line = text.count("\n")
        assert any(f["message"].startswith(f"{field['key']}00={value} ") for f in answer["lint"] if f["line"] == line), \
            (field["key"], answer["lint"])


def test_the_recipe_answer_gives_the_windows_the_library_measures(server, sample):
    text = server.call("GET", "/api/recipe")[2].decode()
    model = json.loads(server.call("GET", "/api/images")[2])["model"]
    cases = [  # region left, top, width, height -> window width, or None where none can be cut
        ((10, 20, 100, 30), 104), ((10, 20, 101, 30), 104), ((10, 20, 104, 30), 108),
        ((model["width"] - 100, 0, 100, 10), 104), ((model["width"] - 99, 0, 100, 10), None), ((0, 0, 0, 10), None),
    ]
    for (left, top, width, height), expected in cases:
        edited = re.sub(r"MARKER_ROI_LEFT_00=-?\d+", f"MARKER_ROI_LEFT_00={left}", text)
        edited = re.sub(r"MARKER_ROI_TOP_00=-?\d+", f"MARKER_ROI_TOP_00={top}", edited)
        edited = re.sub(r"MARKER_ROI_WIDTH_00=-?\d+", f"MARKER_ROI_WIDTH_00={width}", edited)
        edited = re.sub(r"MARKER_ROI_HEIGHT_00=-?\d+", f"MARKER_ROI_HEIGHT_00={height}", edited)
        status, _, answer = server.call("PUT", "/api/recipe", edited.encode(), "text/plain")
        assert status == 200
        windows = json.loads(answer)["windows"]
        assert len(windows) == edited.count("MARKER_ROI_LEFT_")
        want = None if expected is None else {"left": left, "top": top, "width": expected, "height": height}
        assert windows[0] == want, (left, top, width, height)
