"""A Radicale of its own for a test or a benchmark: a free loopback port, a users file with
plain passwords and a storage folder that the caller gives (and removes)."""

import os
import socket
import subprocess
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_config(path, port, users, storage, server_extra="", log_level=None):
    """server_extra: more lines for the [server] section, such as TLS's."""
    text = (f"[server]\nhosts = 127.0.0.1:{port}\n{server_extra}[auth]\ntype = htpasswd\n"
            f"htpasswd_filename = {users}\nhtpasswd_encryption = plain\n[storage]\nfilesystem_folder = {storage}\n")
    if log_level:
        text += f"[logging]\nlevel = {log_level}\n"
    path.write_text(text)


def start(config, port, log=None, command=None):
    """Radicale with config (or the command that serves it), returned once its port takes
    connections; its messages go to the file log. RuntimeError when it has not started within
    15 s."""
    with open(log if log else os.devnull, "wb") as err:
        process = subprocess.Popen(command or ["radicale", "--config", str(config)], stdout=subprocess.DEVNULL,
                                   stderr=err)
    deadline = time.monotonic() + 15
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return process
        except OSError:
            if time.monotonic() > deadline or process.poll() is not None:
                process.kill()
                process.wait(10)
                raise RuntimeError("radicale did not start" + (": " + log.read_text() if log else ""))
            time.sleep(0.05)
