"""How long the teach server takes to answer a request while other clients
hold connections open and send their headers a byte a second.

    /usr/bin/python3 bench/teach/slow_clients.py --tool build/release/tools/edgetriangle \
        --sample SAMPLE_DIR [--slow 200] [--requests 50]

SAMPLE_DIR holds render_sample's output. Each figure is the time from
connecting to the whole answer of GET /api/images, on the loopback.
"""

import argparse
import http.client
import re
import socket
import statistics
import subprocess
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--slow", type=int, default=200)
    parser.add_argument("--requests", type=int, default=50)
    args = parser.parse_args()

    server = subprocess.Popen([args.tool, "teach", "--model", f"{args.sample}/model.png", "--sources",
                               f"{args.sample}/source.png"], stdout=subprocess.PIPE, text=True)
    try:
        for line in server.stdout:
            if line.startswith("http://"):
                break
        port, token = re.match(r"http://[^:]+:(\d+)/\?token=(\w+)", line).groups()
        port = int(port)

        slow = []
        for _ in range(args.slow):
            s = socket.create_connection(("127.0.0.1", port), timeout=5)
            s.sendall(b"GET /api/images HTTP/1.1\r\nX")
            slow.append(s)
        stop = threading.Event()

        def trickle():
            while not stop.wait(1.0):
                for s in slow:
                    try:
                        s.sendall(b"x")
                    except OSError:
                        pass

        trickler = threading.Thread(target=trickle)
        trickler.start()
        took, failed = [], 0
        for _ in range(args.requests):
            start = time.perf_counter()
            try:
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
                connection.request("GET", "/api/images", headers={"Authorization": "Bearer " + token})
                answer = connection.getresponse()
                answer.read()
                connection.close()
                if answer.status != 200:
                    failed += 1
            except OSError:
                failed += 1
            took.append((time.perf_counter() - start) * 1000)
            time.sleep(0.05)
        stop.set()
        trickler.join()
        for s in slow:
            s.close()
        took.sort()
        print(f"{args.slow} slow connections, {args.requests} requests: median {statistics.median(took):.2f} ms, "
              f"max {took[-1]:.2f} ms, {failed} not answered")
    finally:
        server.terminate()
        server.wait(timeout=10)


if __name__ == "__main__":
    main()
