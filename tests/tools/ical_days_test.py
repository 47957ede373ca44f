#!/usr/bin/python3
"""`dnv ical` read back by a third-party iCalendar reader, day by day.

Writes many random items of every repeat kind and edge into a fresh data
folder (seeded, so a failure repeats), runs `dnv ical`, expands the file
with icalendar and recurring_ical_events over two years, and compares each
day's events with the rows `dnv today DATE --json` lists for that day: the
medication rows (as-needed ones left out: they are no schedule) and the
to-do rows. Every difference is printed with the item, the day and both
sides; the test passes only with none.

usage: ical_days_test.py BIN_DIR [SEED]
(DNV_KEEP_TEST_FILES=1 keeps the data folder and the file.)
"""

import collections
import datetime
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

import icalendar
import recurring_ical_events

SEED = 20271
ITEMS = 250
WINDOW_START = datetime.date(2027, 1, 1)
WINDOW_DAYS = 731  # through 31 December 2028, a leap year
RUN_LIMIT = 60  # seconds for one program run

# Names that need escaping, 8-bit characters and the longest name.
NAME_PARTS = ["Aspirin 81mg", "Vitamin D, 1000 IU", "Eye drops; left", "Back\\slash",
              "Caf\u00e9 \u00bd tab", "\u20ac check", "Walk 20 min", "Insulin \u00bc",
              "A" * 40]


def date_text(d):
    return d.strftime("%Y-%m-%d")


def random_start(rng):
    """A start day: mostly around the window, with month ends and 29 Februaries."""
    pick = rng.random()
    if pick < 0.15:
        return rng.choice([datetime.date(2024, 2, 29), datetime.date(2028, 2, 29), datetime.date(2026, 2, 28)])
    if pick < 0.45:
        year = rng.choice([2026, 2027, 2028])
        month = rng.randint(1, 12)
        day = rng.randint(28, 31)
        while True:
            try:
                return datetime.date(year, month, day)
            except ValueError:
                day -= 1
    return datetime.date(2026, 6, 1) + datetime.timedelta(days=rng.randint(0, 880))


def random_times(rng, n):
    times = []
    for _ in range(n):
        minute = rng.choice([0, 0, 15, 30, 45, rng.randint(0, 59)])
        hour = rng.choice([0, 23, rng.randint(0, 23), rng.randint(6, 22)])
        times.append("%02d:%02d" % (hour, minute))
    return times


def random_rule(rng, start):
    """Repeat fields as the repeat editor stores them, with the edges the data may hold."""
    kind = rng.choice([0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5])
    rule = {"repeat": kind}
    if kind == 1:
        rule["every"] = rng.choice([1, 1, 2, 3, 5, 7, 30])
    elif kind == 2:
        rule["every"] = rng.choice([1, 2, 2, 3])
        # Saturday with other days: the after-midnight series then spans a
        # Sunday, which only weeks from Monday keep in its week.
        rule["weekdays"] = rng.choice([rng.randint(1, 127), 1 << rng.randint(0, 6), 65, 98,
                                       0 if rng.random() < 0.1 else 127])
    elif kind == 3:
        rule["every"] = rng.choice([1, 1, 2, 3, 12])
    elif kind == 4:
        rule["every"] = rng.choice([1, 1, 2, 3])
        rule["weekdays"] = rng.choice([1 << rng.randint(0, 6), 1 << rng.randint(0, 6), rng.randint(1, 127),
                                       0 if rng.random() < 0.1 else 42])
        rule["week"] = rng.choice([1, 2, 3, 4, 5, 5, rng.choice([0, 6, 7, 256 + 2])])
    elif kind == 5:
        rule["every"] = rng.choice([1, 1, 2])
    end_pick = rng.random()
    if kind != 0 and end_pick < 0.4:
        rule["end"] = date_text(start + datetime.timedelta(days=rng.randint(0, 800)))
    elif kind != 0 and end_pick < 0.5:
        rule["end"] = date_text(start - datetime.timedelta(days=rng.randint(1, 40)))  # ends before it starts
    return rule


def edge(name, start, times, **fields):
    """An item of the fixed edge cases: fixed times, or with `interval` an hourly run."""
    item = {"name": name, "kind": "med", "start": start, "set_at": start + " 00:00", "times": times}
    if "interval" in fields:
        item.update(frequency=7, span_24=1)
    else:
        item.update(frequency=len(times))
    item.update(fields)
    return item


# Edges the random items may miss, every one inside the two years compared.
EDGE_ITEMS = [
    # 29 February: the 28th in other years, and the day after it 1 March.
    edge("Leap yearly", "2024-02-29", ["08:00"], repeat=5, every=1),
    edge("Leap yearly run", "2024-02-29", ["20:00"], repeat=5, every=1, interval=3),
    edge("Feb 28 yearly run", "2026-02-28", ["22:00"], repeat=5, every=1, interval=0),
    edge("New Year's Eve run", "2026-12-31", ["21:00"], repeat=5, every=1, interval=4),
    # Weekly runs past midnight, Saturday's tail on Sunday.
    edge("Sat Mon run", "2027-01-02", ["20:00"], repeat=2, every=2, weekdays=66, interval=1),
    edge("Sun Sat run", "2027-01-03", ["23:00"], repeat=2, every=3, weekdays=65, interval=0),
    # Month ends by our table, and their tails.
    edge("Monthly 31st", "2027-01-31", ["07:30", "19:30"], repeat=3, every=1),
    edge("Monthly 30th", "2027-01-30", ["07:30"], repeat=3, every=1),
    edge("Monthly 29th", "2027-01-29", ["07:30"], repeat=3, every=1),
    edge("Monthly 31st run", "2027-01-31", ["22:00"], repeat=3, every=1, interval=2),
    edge("Monthly 28th run", "2027-01-28", ["22:00"], repeat=3, every=1, interval=2),
    edge("Monthly 27th run", "2027-01-27", ["22:00"], repeat=3, every=1, interval=2),
    # Monthly by weekday: several weekdays, the last, k out of range.
    edge("Mon Wed 2nd", "2027-01-01", ["09:00"], repeat=4, every=1, weekdays=10, week=2),
    edge("Mon Wed last", "2027-01-01", ["09:00"], repeat=4, every=1, weekdays=10, week=5),
    edge("Weekend 4th", "2027-01-01", ["09:00"], repeat=4, every=2, weekdays=65, week=4),
    edge("Friday last run", "2027-01-01", ["21:00"], repeat=4, every=1, weekdays=32, week=5, interval=2),
    edge("Week 0", "2027-01-01", ["09:00"], repeat=4, every=1, weekdays=4, week=0),
    edge("Week 6", "2027-01-01", ["09:00"], repeat=4, every=1, weekdays=4, week=6),
    edge("No weekdays", "2027-01-01", ["09:00"], repeat=4, every=1, weekdays=0, week=1),
    edge("Weekly no weekdays", "2027-01-01", ["09:00"], repeat=2, every=1, weekdays=0),
    # Ends before it starts; an interval whose low 8 bits are 0.
    edge("Ends first", "2027-05-01", ["09:00"], repeat=1, every=1, end="2027-04-01"),
    edge("Every 256", "2027-05-01", ["09:00"], repeat=1, every=256),
    edge("Every 257", "2027-05-01", ["09:00"], repeat=1, every=257),
    # Runs to midnight, around the clock without a tail, a single day.
    edge("Half-day run", "2027-02-01", ["08:00"], repeat=1, every=1, interval=3, span_24=0),
    edge("Midnight run", "2027-02-01", ["00:00"], repeat=1, every=2, interval=3),
    edge("Once run", "2027-03-10", ["23:30"], repeat=0, interval=0),
    edge("Late tail run", "2028-12-30", ["23:00"], repeat=1, every=1, end="2028-12-30", interval=6),
]


def random_items(rng):
    items = list(EDGE_ITEMS)
    for _ in range(ITEMS):
        start = random_start(rng)
        item = {"name": "%d %s" % (len(items) + 1, rng.choice(NAME_PARTS)), "start": date_text(start),
                "set_at": date_text(start) + " 00:00"}
        item.update(random_rule(rng, start))
        pick = rng.random()
        if pick < 0.22:
            item.update(kind="todo", frequency=rng.randint(1, 6))
            item["times"] = random_times(rng, item["frequency"])
        elif pick < 0.30:
            # As needed: no schedule at all.
            frequency = rng.choice([1, 3, 7, 8])
            item.update(kind="med", as_needed=1, frequency=frequency, times=random_times(rng, 1),
                        interval=rng.randint(0, 6))
            if frequency == 7:
                # A dose taken: the day lists show the next allowed one.
                due = WINDOW_START + datetime.timedelta(days=rng.randint(0, WINDOW_DAYS - 1))
                item["next_due"] = date_text(due) + " " + random_times(rng, 1)[0]
        elif pick < 0.62:
            item.update(kind="med", frequency=7, times=random_times(rng, 1), interval=rng.randint(0, 6),
                        span_24=rng.choice([0, 1, 1]))
        else:
            item.update(kind="med", frequency=rng.randint(1, 6))
            item["times"] = random_times(rng, item["frequency"])
        items.append(item)
    # A to-do whose time was never set.
    items.append({"name": "Never set", "kind": "todo", "start": "2027-03-01"})
    return items


def run(args):
    return subprocess.run(args, capture_output=True, text=True, timeout=RUN_LIMIT)


def seconds_of(fraction):
    return min(round(fraction * 86400), 86399)


def clock(seconds):
    return "%02d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    bin_dir = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else SEED
    rng = random.Random(seed)
    items = random_items(rng)
    folder = tempfile.mkdtemp(prefix="dnv-ical-")
    try:
        return compare(bin_dir, folder, items, seed)
    finally:
        if os.environ.get("DNV_KEEP_TEST_FILES"):
            print("files kept in", folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)


def compare(bin_dir, folder, items, seed):
    dnv = os.path.join(bin_dir, "dnv")
    lines = os.path.join(folder, "items.jsonl")
    with open(lines, "w", encoding="utf-8") as f:
        for item in items:
            f.write(json.dumps(item) + "\n")
    data = os.path.join(folder, "data")
    os.mkdir(data)
    made = run([os.path.join(bin_dir, "dnv_test_items"), data, lines])
    if made.returncode != 0:
        print("writing the items failed:", made.stderr)
        return 1
    ics = os.path.join(folder, "schedule.ics")
    out = run([dnv, "ical", ics, "--data-dir", data, "--now", "2027-06-15 12:00"])
    if out.returncode != 0:
        print("dnv ical failed:", out.stderr)
        return 1
    print(out.stdout.strip())

    with open(ics, "rb") as f:
        raw = f.read()
    problems = check_lines(raw)
    calendar = icalendar.Calendar.from_ical(raw)
    window_end = WINDOW_START + datetime.timedelta(days=WINDOW_DAYS)

    # The calendar's side: (kind, record, time) -> names, by day.
    ours = collections.defaultdict(collections.Counter)
    names = {}
    uid_form = re.compile(r"^dnv-(\d+)-(med|todo)-\d+-[0-9a-f]{8}@dosanova$")
    for event in recurring_ical_events.of(calendar).between(WINDOW_START, window_end):
        start = event["DTSTART"].dt
        if start.tzinfo is not None:
            problems.append("an event with a time zone: %s" % event["UID"])
        if start.date() >= window_end:
            continue
        m = uid_form.match(str(event["UID"]))
        if not m:
            problems.append("a UID of another form: %s" % event["UID"])
            continue
        record, kind = int(m.group(1)), m.group(2)
        key = (kind, record, clock(start.hour * 3600 + start.minute * 60 + start.second))
        ours[start.date()][key] += 1
        names[(kind, record)] = str(event["SUMMARY"])

    as_needed = {i + 1 for i, item in enumerate(items) if item.get("as_needed") == 1}
    left_out = 0
    differences = 0
    rows_compared = 0
    day = WINDOW_START
    while day < window_end:
        shown = run([dnv, "today", date_text(day), "--json", "--data-dir", data])
        if shown.returncode != 0:
            print("dnv today %s failed: %s" % (date_text(day), shown.stderr))
            return 1
        lists = json.loads(shown.stdout)
        theirs = collections.Counter()
        for kind, rows in (("med", lists["medications"]), ("todo", lists["todos"])):
            for row in rows:
                if kind == "med" and row["record"] in as_needed:
                    left_out += 1
                    continue
                key = (kind, row["record"], clock(seconds_of(row["time_of_day"])))
                theirs[key] += 1
                rows_compared += 1
                summary = names.get((kind, row["record"]))
                if summary is not None and summary.strip() != row["name"].strip():
                    problems.append("item %d: SUMMARY %r, the list's name %r" % (row["record"], summary, row["name"]))
        if theirs != ours[day]:
            for key in sorted(set(theirs) | set(ours[day])):
                if theirs[key] != ours[day][key]:
                    differences += 1
                    kind, record, at = key
                    print("difference: item %d (%s) on %s at %s: day list %d, calendar %d; item %s" % (
                        record, kind, date_text(day), at, theirs[key], ours[day][key],
                        json.dumps(items[record - 1] if record <= len(items) else None)))
        day += datetime.timedelta(days=1)

    for p in sorted(set(problems)):
        print("problem:", p)
    events = sum(1 for c in calendar.walk("VEVENT"))
    print("seed %d: %d items, %d series, %d days compared (%s to %s), %d dose rows matched, "
          "%d as-needed rows left out, %d differences" % (
              seed, len(items), events, WINDOW_DAYS, date_text(WINDOW_START),
              date_text(window_end - datetime.timedelta(days=1)), rows_compared, left_out, differences))
    return 0 if differences == 0 and not problems and rows_compared > 0 else 1


def check_lines(raw):
    """CR LF line ends, at most 75 octets a line, folds never inside a UTF-8 character."""
    problems = []
    if not raw.endswith(b"\r\n"):
        problems.append("the file does not end with CR LF")
    for n, line in enumerate(raw.split(b"\r\n")[:-1], 1):
        if b"\n" in line or b"\r" in line:
            problems.append("line %d holds a bare line break" % n)
        if len(line) > 75:
            problems.append("line %d is %d octets long" % (n, len(line)))
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            problems.append("line %d is cut inside a UTF-8 character" % n)
    return problems


if __name__ == "__main__":
    sys.exit(main())
