#!/usr/bin/python3
"""Holds the DOM a browser built of a job report's page to the report itself.

check_page_dom.py REPORT.json DOM.html [--sorted KEY]

DOM.html is what `chromium --dump-dom` printed. Every row of the printers and
steps table must be a step of the report with its figures as the JSON writes
them; the failures must be the printers not ok; with --sorted, the inline
script must have sorted the table by KEY ("-KEY": descending) as the address
asked. Prints what differs and exits 1, or exits 0.
"""

import json
import sys
from html.parser import HTMLParser


class Tables(HTMLParser):
    """The tables of a page by id: their attributes, headings and body rows,
    each cell as its text; and the summary's figures."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tables = {}
        self.summary = {}
        self._table = None
        self._cell = None
        self._in_body = False
        self._summary_key = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "table" and "id" in attrs:
            self._table = {"attrs": attrs, "head": [], "rows": []}
            self.tables[attrs["id"]] = self._table
        elif self._table is not None and tag == "tbody":
            self._in_body = True
        elif self._table is not None and tag == "tr" and self._in_body:
            self._table["rows"].append({"class": attrs.get("class", ""), "cells": []})
        elif self._table is not None and tag in ("td", "th"):
            self._cell = {"text": "", "attrs": attrs}
        elif tag == "span" and "data-k" in attrs:
            self._summary_key = attrs["data-k"]
            self.summary[self._summary_key] = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self._cell is not None:
            if tag == "th":
                self._table["head"].append(self._cell)
            else:
                self._table["rows"][-1]["cells"].append(self._cell["text"])
            self._cell = None
        elif tag == "tbody":
            self._in_body = False
        elif tag == "table":
            self._table = None
        elif tag == "span":
            self._summary_key = None

    def handle_data(self, data):
        if self._cell is not None:
            self._cell["text"] += data
        elif self._summary_key is not None:
            self.summary[self._summary_key] += data


def figure(value):
    """A figure as the report's JSON writes it; nothing for a key left out."""
    return "" if value is None else json.dumps(value)


def step_rows(report):
    rows = []
    for printer in report["printers"]:
        for step in printer["steps"]:
            name = f'{step["index"] + 1} {step["kind"]}'
            for key in ("file", "font"):
                if key in step:
                    name += f' "{step[key]}"'
            if step.get("earlier_run"):
                name += " (earlier run)"
            attempts = step.get("attempts")
            rows.append({
                "printer": printer["name"], "step": name, "outcome": step["outcome"], "reason": step["reason"],
                "file_bytes": figure(step["file_bytes"]), "wire_bytes": figure(step["wire_bytes"]),
                "duration": figure(step["duration"]), "wave": figure(printer.get("wave")),
                "attempts": "" if attempts is None else str(len(attempts)),
            })
    return rows


def main():
    report_file, dom_file = sys.argv[1], sys.argv[2]
    sorted_by = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--sorted" else None
    with open(report_file, encoding="utf-8") as f:
        report = json.load(f)
    page = Tables()
    with open(dom_file, encoding="utf-8") as f:
        page.feed(f.read())
    faults = []

    steps = page.tables.get("steps")
    if steps is None:
        print("the page has no table of printers and steps")
        return 1
    keys = [cell["attrs"].get("data-k") for cell in steps["head"]]
    shown = [dict(zip(keys, row["cells"])) for row in steps["rows"]]
    wanted = step_rows(report)
    if "data-sortable" not in steps["attrs"]:
        faults.append("the inline script did not make the table sortable")
    if sorted_by:
        # As the page's script sorts: a stable sort, by the number a cell
        # starts with (no number counts as 0). Only numeric keys are asked.
        key, down = sorted_by.lstrip("-"), sorted_by.startswith("-")

        def number(row):
            try:
                return float(row[key].split(" ")[0])
            except ValueError:
                return 0.0
        wanted.sort(key=number, reverse=down)
        if steps["attrs"].get("data-sorted") != sorted_by:
            faults.append(f'the table says it is sorted by {steps["attrs"].get("data-sorted")!r}, not {sorted_by!r}')
        heading = steps["head"][keys.index(key)]["attrs"].get("aria-sort")
        if heading != ("descending" if down else "ascending"):
            faults.append(f"the heading {key} says aria-sort={heading!r}")
    for i, (seen, want) in enumerate(zip(shown, wanted)):
        if seen != want:
            faults.append(f"row {i + 1}: the page shows {seen}, the report has {want}")
    if len(shown) != len(wanted):
        faults.append(f"{len(shown)} rows on the page, {len(wanted)} steps in the report")

    not_ok = [p for p in report["printers"] if p["outcome"] != "ok"]
    failures = page.tables.get("failures")
    listed = [row["cells"][0] for row in failures["rows"]] if failures else []
    if listed != [p["name"] for p in not_ok]:
        faults.append(f"the failures list {listed}, the report's printers not ok are {[p['name'] for p in not_ok]}")
    for row, printer in zip(failures["rows"] if failures else [], not_ok):
        step = next((s for s in printer["steps"] if s["outcome"] in ("failed", "cancelled")), None)
        if step and (row["cells"][3] != step["reason"] or row["cells"][4] != step["message"]
                     or row["cells"][5] != step["detail"]):
            faults.append(f'{printer["name"]}: the failure shows {row["cells"]}, the report has {step}')

    counts = report["summary"]["printers"]
    for key in ("ok", "failed", "cancelled", "not_started", "running"):
        if not page.summary.get(key, "").endswith(": " + figure(counts[key])):
            faults.append(f"summary {key}: the page shows {page.summary.get(key)!r}, the report has {counts[key]}")
    if not page.summary.get("skipped", "").endswith(": " + figure(report["summary"]["steps"]["skipped"])):
        faults.append(f'steps skipped: the page shows {page.summary.get("skipped")!r}')

    files = page.tables.get("files")
    shown_files = [row["cells"] for row in files["rows"]] if files else []
    wanted_files = [[f["id"], f["file"], figure(f["size"]), f["sha256"]] for f in report["files"]]
    if shown_files != wanted_files:
        faults.append(f"files: the page shows {shown_files}, the report has {wanted_files}")

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
