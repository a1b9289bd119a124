"""Prints the folder where this interpreter imports modules from for an
installation prefix (argument 1), as its own sysconfig names it."""

import sys
import sysconfig


def site_dir(prefix: str) -> str:
    prefix = prefix.rstrip("/") or "/"
    schemes = sysconfig.get_scheme_names()
    # Debian: its own packages under /usr, the administrator's under /usr/local.
    if prefix == "/usr" and "deb_system" in schemes:
        return sysconfig.get_path("platlib", "deb_system", vars={"base": "/usr", "platbase": "/usr"})
    if prefix.endswith("/local") and sysconfig.get_default_scheme() == "posix_local":
        base = prefix[: -len("/local")] or "/"
        return sysconfig.get_path("platlib", "posix_local", vars={"base": base, "platbase": base})
    return sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix})


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: site_dir.py PREFIX")
    print(site_dir(sys.argv[1]))
