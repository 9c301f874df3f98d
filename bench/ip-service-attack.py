#!/usr/bin/env python3
"""Attacks on a running miravel-ip-service, as the open internet would make them.

  ip-service-attack.py slow PORT [--clients N] [--seconds S] [--interval I] [--signal PID]
      N connections send a request head one byte every I seconds, never
      finishing it, while a normal client asks /ip/ over a new connection
      every 20 ms; prints the normal client's answers, errors and latency
      percentiles, and how many slow connections the service still held.
      With --signal PID, the service's process PID then gets SIGTERM while
      the slow connections still drip, and the line tells its peak memory
      and whether it ended within a second.
  ip-service-attack.py bodies PORT [--clients N] [--megabytes M]
      N connections each send a GET with an M MB body without waiting for
      an answer; prints the statuses that came back ("closed" when the
      connection ended without one) and how much of each body got out.

The figures are printed as one line starting with RESULT.
"""
import argparse
import asyncio
import os
import resource
import signal
import socket
import statistics
import time

HEAD = b"GET /ip/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"


def percentile(values, share):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def peak_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def stops_within(pid, seconds):
    """SIGTERM, then "yes" when the process is gone (or a zombie) in time."""
    os.kill(pid, signal.SIGTERM)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            with open(f"/proc/{pid}/status") as status:
                if any(line.startswith("State:") and "Z" in line for line in status):
                    return "yes"
        except FileNotFoundError:
            return "yes"
        time.sleep(0.01)
    return "no"


async def ask(port, timeout):
    """One normal request over a new connection; the reply's status or None."""
    reader, writer = await asyncio.wait_for(asyncio.open_connection("127.0.0.1", port), timeout)
    try:
        writer.write(b"GET /ip/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
        await writer.drain()
        reply = await asyncio.wait_for(reader.read(), timeout)
        return int(reply.split(b" ", 2)[1]) if reply.startswith(b"HTTP/1.") else None
    finally:
        writer.close()


async def slow_client(port, interval, stop, held):
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
    except OSError:
        return
    held[0] += 1
    try:
        writer.write(HEAD)
        await writer.drain()
        filler = b"X-Goteo: " + b"a" * 7000
        position = 0
        while not stop.is_set():
            # A byte at a time: each keeps the connection just alive.
            writer.write(filler[position:position + 1])
            position = (position + 1) % len(filler)
            await writer.drain()
            if reader.at_eof():
                break
            try:
                await asyncio.wait_for(stop.wait(), interval)
            except asyncio.TimeoutError:
                pass
    except OSError:
        pass
    finally:
        held[0] -= 1
        writer.close()


async def slow(arguments):
    stop = asyncio.Event()
    held = [0]
    attackers = []
    # Opened in bursts, so that the listen queue is not what refuses them.
    for start in range(0, arguments.clients, 100):
        for _ in range(min(100, arguments.clients - start)):
            attackers.append(asyncio.create_task(slow_client(arguments.port, arguments.interval, stop, held)))
        await asyncio.sleep(0.05)
    await asyncio.sleep(1)
    opened = held[0]
    latencies, errors = [], 0
    end = time.monotonic() + arguments.seconds
    while time.monotonic() < end:
        began = time.monotonic()
        try:
            status = await ask(arguments.port, 5)
            if status == 200:
                latencies.append((time.monotonic() - began) * 1000)
            else:
                errors += 1
        except (OSError, asyncio.TimeoutError):
            errors += 1
        await asyncio.sleep(0.02)
    still_held = held[0]
    ending = ""
    if arguments.signal:
        ending = f" peak_mib={peak_mib(arguments.signal):.1f} stopped_in_1s={stops_within(arguments.signal, 1.0)}"
    stop.set()
    await asyncio.gather(*attackers, return_exceptions=True)
    print(f"RESULT slow_clients={arguments.clients} opened={opened} held_at_end={still_held} "
          f"answers={len(latencies)} errors={errors} p50={percentile(latencies, 0.5):.2f} "
          f"p99={percentile(latencies, 0.99):.2f} max={max(latencies, default=float('nan')):.2f}{ending}")


def body_client(port, megabytes):
    """Sends the head and the whole body without waiting, as an attacker does;
    then reads what the service answered before it closed."""
    connection = socket.create_connection(("127.0.0.1", port))
    connection.settimeout(30)
    total = megabytes * 1024 * 1024
    chunk = b"0" * 65536
    sent = 0
    try:
        connection.sendall(HEAD + b"Content-Length: %d\r\n\r\n" % total)
        while sent < total:
            connection.sendall(chunk)
            sent += len(chunk)
    except OSError:
        pass
    reply = b""
    try:
        reply = connection.recv(200)
    except OSError:
        pass
    connection.close()
    status = reply.split(b" ", 2)[1].decode() if reply.startswith(b"HTTP/1.") else "closed"
    return status, sent


async def bodies(arguments):
    results = await asyncio.gather(*[asyncio.to_thread(body_client, arguments.port, arguments.megabytes)
                                     for _ in range(arguments.clients)], return_exceptions=True)
    statuses = [r[0] if isinstance(r, tuple) else "error" for r in results]
    sent = [r[1] / 1048576 for r in results if isinstance(r, tuple)]
    print(f"RESULT body_clients={arguments.clients} body_mb={arguments.megabytes} "
          f"statuses={','.join(str(s) for s in sorted(set(statuses)))} "
          f"median_sent_mb={statistics.median(sent) if sent else 0:.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("attack", choices=["slow", "bodies"])
    parser.add_argument("port", type=int)
    parser.add_argument("--clients", type=int)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--interval", type=float, default=2)
    parser.add_argument("--megabytes", type=int, default=100)
    parser.add_argument("--signal", type=int, metavar="PID")
    arguments = parser.parse_args()
    if arguments.clients is None:
        arguments.clients = 1000 if arguments.attack == "slow" else 8
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    asyncio.run(slow(arguments) if arguments.attack == "slow" else bodies(arguments))


if __name__ == "__main__":
    main()
