#!/usr/bin/env python3
"""Checks the two package lists and how scripts/install-deps reads them.

The run list (what `./dev run` installs) holds no server; `install-deps --run` asks only about
the run list and `--test` about both; while test peers install, no service may start
(policy-rc.d answers 101 for the whole apt-get run, and is gone afterwards), and the units of
packages that the run brought are disabled, never those of packages installed before.

The last two are checked against stand-ins of dpkg-query, dpkg, apt-get, systemctl and sudo on
PATH, so nothing is installed and no real policy file is touched.
"""
import os
import stat
import subprocess
import sys
import tempfile
import textwrap

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RUN_LIST = os.path.join(ROOT, "scripts", "packages.txt")
TEST_LIST = os.path.join(ROOT, "scripts", "test-packages.txt")
INSTALL_DEPS = os.path.join(ROOT, "scripts", "install-deps")

# Debian packages whose installation starts a daemon that listens on the network.
SERVER_PACKAGES = {
    "openssh-server", "openssh-sftp-server", "dropbear", "vsftpd", "proftpd-basic", "pure-ftpd",
    "tftpd-hpa", "samba", "nmbd", "winbind", "wsdd", "avahi-daemon", "nfs-kernel-server", "rpcbind",
    "apache2", "nginx", "lighttpd", "minidlna", "postfix", "exim4-daemon-light", "exim4-daemon-heavy",
    "dovecot-core", "xrdp", "x11vnc", "tigervnc-standalone-server", "cups-daemon", "dnsmasq",
    "isc-dhcp-server", "mariadb-server", "postgresql", "redis-server", "memcached",
    "inetutils-telnetd", "telnetd", "bind9", "squid", "snmpd",
}

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def names(path):
    with open(path) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def write_script(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + textwrap.dedent(body))
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def fake_system(folder, installed, units):
    """Stand-ins that keep the installed packages in a file and log what is asked of them."""
    state = os.path.join(folder, "installed")
    with open(state, "w") as f:
        f.write("".join(p + "\n" for p in installed))
    for package, package_units in units.items():
        with open(os.path.join(folder, "files-" + package), "w") as f:
            f.write("".join("/lib/systemd/system/%s\n" % u for u in package_units))
    bin_dir = os.path.join(folder, "bin")
    os.mkdir(bin_dir)
    write_script(bin_dir, "dpkg-query", """\
        state="$FAKE/installed"
        if [ "$#" -eq 3 ]; then
            echo "$3" >>"$FAKE/asked"
            grep -qx "$3" "$state" && printf 'install ok installed'
            exit 0
        fi
        while read -r p; do echo "$p install ok installed"; done <"$state"
        """)
    write_script(bin_dir, "dpkg", """\
        [ "$1" = -L ] && cat "$FAKE/files-$2" 2>/dev/null
        exit 0
        """)
    write_script(bin_dir, "apt-get", """\
        if [ -f "$WF_POLICY_RC_D" ] && [ -x "$WF_POLICY_RC_D" ]; then
            "$WF_POLICY_RC_D" smbd start; echo "$1 policy=$?" >>"$FAKE/apt"
        else
            echo "$1 policy=none" >>"$FAKE/apt"
        fi
        if [ "$1" = install ]; then
            shift
            for p in "$@"; do case "$p" in -*) ;; *) echo "$p" >>"$FAKE/installed" ;; esac; done
            # A dependency comes along, with a unit of its own.
            echo samba-common >>"$FAKE/installed"
        fi
        """)
    write_script(bin_dir, "systemctl", """\
        echo "$*" >>"$FAKE/systemctl"
        """)
    write_script(bin_dir, "sudo", """\
        exec "$@"
        """)
    write_script(bin_dir, "npm", "exit 0\n")
    return bin_dir


def run_install_deps(folder, bin_dir, mode, policy):
    env = dict(os.environ)
    env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "")
    env["FAKE"] = folder
    env["WF_POLICY_RC_D"] = policy
    return subprocess.run(["sh", INSTALL_DEPS, mode], env=env, capture_output=True, text=True, timeout=120)


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.strip() for line in f if line.strip()]


run, test = names(RUN_LIST), names(TEST_LIST)
servers = sorted(set(run) & SERVER_PACKAGES)
check(not servers, "the run list holds no server package (holds %s)" % servers)
check(not set(run) & set(test), "no package is on both lists (%s)" % sorted(set(run) & set(test)))
check(len(run) == len(set(run)) and len(test) == len(set(test)), "no package is listed twice")
check({"openssh-server", "vsftpd", "samba"} <= set(test), "the servers the tests run are test peers")

# Nothing missing: each mode asks about exactly its lists and installs nothing.
for mode, expected in (("--run", run), ("--test", run + test)):
    with tempfile.TemporaryDirectory() as folder:
        bin_dir = fake_system(folder, run + test, {})
        result = run_install_deps(folder, bin_dir, mode, os.path.join(folder, "policy-rc.d"))
        check(result.returncode == 0, "%s with nothing missing exits 0 (%s)" % (mode, result.stderr))
        check(read_lines(os.path.join(folder, "asked")) == expected, "%s asks about exactly its lists" % mode)
        check(not read_lines(os.path.join(folder, "apt")), "%s with nothing missing runs no apt-get" % mode)

# The run list installs with no policy written: it brings no service to hold back.
with tempfile.TemporaryDirectory() as folder:
    bin_dir = fake_system(folder, [p for p in run if p != "git"], {})
    policy = os.path.join(folder, "policy-rc.d")
    result = run_install_deps(folder, bin_dir, "--run", policy)
    check(result.returncode == 0, "--run installs what is missing (%s)" % result.stderr)
    check("git" in read_lines(os.path.join(folder, "installed")), "--run installed the missing package")
    check(not read_lines(os.path.join(folder, "systemctl")), "--run disables nothing")

# Test peers install with every service start refused, and the new packages' units disabled.
for had_policy in (False, True):
    with tempfile.TemporaryDirectory() as folder:
        installed = [p for p in run + test if p not in ("samba", "vsftpd")]
        units = {"samba": ["smbd.service", "nmbd.service", "samba-ad-dc.service"],
                 "samba-common": ["samba-common-tool.timer"],
                 "vsftpd": ["vsftpd.service"],
                 "openssh-server": ["ssh.service", "ssh.socket"]}
        bin_dir = fake_system(folder, installed, units)
        policy = os.path.join(folder, "policy-rc.d")
        if had_policy:
            with open(policy, "w") as f:
                f.write("#!/bin/sh\nexit 0\n")
            os.chmod(policy, 0o755)
        result = run_install_deps(folder, bin_dir, "--test", policy)
        check(result.returncode == 0, "--test installs what is missing (%s)" % result.stderr)
        apt = read_lines(os.path.join(folder, "apt"))
        check(apt == ["update policy=101", "install policy=101"],
              "every apt-get run of --test has starts refused (%s)" % apt)
        disabled = sorted(line.split()[-1] for line in read_lines(os.path.join(folder, "systemctl")))
        check(disabled == ["nmbd.service", "samba-ad-dc.service", "samba-common-tool.timer", "smbd.service",
                           "vsftpd.service"],
              "the units of the packages just installed are disabled, and only those (%s)" % disabled)
        if had_policy:
            with open(policy) as f:
                check(f.read() == "#!/bin/sh\nexit 0\n", "a policy the machine had is put back as it was")
        else:
            check(not os.path.exists(policy), "the policy file is gone after the run")

sys.exit(1 if failures else 0)
