"""The sample part, a few source images of it, and the teach server running on them."""

import os
import re
import shutil
import subprocess
import urllib.request

import pytest
from PIL import Image, ImageChops

TOOL = os.environ["EDGETRIANGLE_TOOL"]


@pytest.fixture(scope="session")
def sample(tmp_path_factory):
    folder = tmp_path_factory.mktemp("sample")
    subprocess.run([os.environ["EDGETRIANGLE_RENDER_SAMPLE"], str(folder)], check=True,
                   stdout=subprocess.DEVNULL)
    shots = folder / "shots"
    shots.mkdir()
    source = Image.open(folder / "source.png")
    source.save(shots / "a-source.png")
    ImageChops.offset(source, 7, -4).save(shots / "b-shifted.png")
    noise = Image.effect_noise(source.size, 6)
    ImageChops.add(source.point(lambda v: min(255, v + 12)), noise, 1.0, -128).save(shots / "c-brighter-noisy.png")
    Image.new("L", source.size, 90).save(shots / "d-blank.png")  # no part: the model is not found
    return folder


class Server:
    def __init__(self, args, cwd):
        self.process = subprocess.Popen([TOOL, "teach", *args], cwd=cwd, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.images = []
        for line in self.process.stdout:
            if line.startswith("http://"):
                self.url = line.strip()
                break
            self.images.append(line.split(": ", 1)[1].strip())
        else:
            raise RuntimeError("teach did not start: " + self.process.stderr.read())
        match = re.match(r"(http://[^/]+)/\?token=([0-9a-f]+)$", self.url)
        self.base, self.token = match.group(1), match.group(2)
        self.port = int(self.base.rsplit(":", 1)[1])

    def call(self, method, path, body=None, content_type=None, headers=None):
        """(status, headers, body bytes) of one authorised request."""
        request = urllib.request.Request(self.base + path, data=body, method=method)
        request.add_header("Authorization", "Bearer " + self.token)
        if content_type:
            request.add_header("Content-Type", content_type)
        for key, value in (headers or {}).items():
            request.add_header(key, value)
        try:
            with urllib.request.urlopen(request, timeout=30) as answer:
                return answer.status, answer.headers, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers, error.read()

    def stop(self):
        self.process.terminate()
        try:
            return self.process.wait(timeout=10)
        finally:
            self.process.stdout.close()
            self.process.stderr.close()


@pytest.fixture
def server(sample, tmp_path):
    """teach on a copy of the sample recipe, with the four source images."""
    recipe = tmp_path / "part.recipe"
    shutil.copy(sample / "part.recipe", recipe)
    running = Server(["--model", str(sample / "model.png"), "--recipe", str(recipe),
                      "--sources", str(sample / "shots")], cwd=tmp_path)
    running.recipe = recipe
    yield running
    assert running.process.poll() is None, "the server ended while serving"
    assert running.stop() == 0
