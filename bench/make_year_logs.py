#!/usr/bin/env python3
"""Writes a year of daily rotated access logs for the history benchmark.

Day 1 is 1 January 2026. Days before LIVE_DAY are closed logs rotated
with dateext and compressed (access.log-YYYYMMDD.gz); LIVE_DAY is the live
access.log. Each line is combined format, one every few seconds through its
day, with hosts, pages, referrers and agents drawn from pools so that the
analyser's tables grow as on a busy site.

usage: make_year_logs.py OUTDIR FIRST_DAY LIVE_DAY [LINES_PER_DAY]
"""

import datetime
import gzip
import random
import sys

MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")


def pools():
    rng = random.Random(7)
    hosts = []
    for i in range(60_000):
        if i % 3:
            hosts.append(f"host{i}.isp{i % 97}.example.{('com', 'net', 'de', 'fr', 'jp')[i % 5]}")
        else:
            hosts.append(".".join(str(rng.randrange(1, 255)) for _ in range(4)))
    pages = [f"/{('docs', 'shop', 'blog', 'img')[i % 4]}/item{i}.{('html', 'png', 'css', 'js')[i % 4]}"
             for i in range(3000)]
    refs = ["-"] + [f"http://www.site{i}.example/page{i % 17}.html" for i in range(300)]
    agents = [f"Mozilla/5.0 (X11; Linux x86_64; rv:{100 + i}.0) Gecko/20100101 Firefox/{100 + i}.0"
              for i in range(60)]
    statuses = (200,) * 14 + (304, 304, 404, 302, 500)
    picks = [(rng.randrange(len(hosts)), rng.randrange(len(pages)), rng.randrange(len(refs)),
              rng.randrange(len(agents)), statuses[rng.randrange(len(statuses))],
              rng.randrange(200, 90_000)) for _ in range(8192)]
    return hosts, pages, refs, agents, picks


def day_text(day, lines, data):
    hosts, pages, refs, agents, picks = data
    date = datetime.date(2026, 1, 1) + datetime.timedelta(days=day - 1)
    stamp = f"{date.day:02d}/{MONTHS[date.month - 1]}/{date.year}"
    out = []
    for i in range(lines):
        h, p, r, a, s, b = picks[(i * 31 + day * 977) & 8191]
        second = i * 86400 // lines
        host = hosts[(h + i * 7 + day * 131) % len(hosts)]
        out.append(f'{host} - - [{stamp}:{second // 3600:02d}:{second // 60 % 60:02d}:{second % 60:02d} '
                   f'+0000] "GET {pages[(p + day) % len(pages)]} HTTP/1.1" {s} {b} "{refs[r]}" "{agents[a]}"\n')
    return "".join(out).encode("latin-1"), date


def main():
    outdir, first, live = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    lines = int(sys.argv[4]) if len(sys.argv) > 4 else 30_000
    data = pools()
    for day in range(first, live + 1):
        text, date = day_text(day, lines, data)
        if day == live:
            with open(f"{outdir}/access.log", "wb") as f:
                f.write(text)
        else:
            with gzip.open(f"{outdir}/access.log-{date:%Y%m%d}.gz", "wb", compresslevel=1) as f:
                f.write(text)


if __name__ == "__main__":
    main()
