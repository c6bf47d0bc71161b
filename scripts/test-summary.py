"""The closing summary of scripts/test.sh: one line per phase with its
counts, each skipped test named with its reason, then `N passed, N failed`.

    test-summary.py PHASE...

Each PHASE is NAME=KIND:PATH:STATUS, STATUS being the phase's exit status:
    ctest     PATH is the JUnit file of `ctest --output-junit`
    fuzz      PATH is scripts/fuzz.sh's output (one row per target)
    unittest  PATH is the output of a Python unittest run with -v
A phase that ended in failure with no failed test counts as one failure:
before its tests were counted (it did not build, say), or after them. STATUS
"part" marks a phase run inside the one before it (the installer check inside
the Windows build): a failure it counts is what failed that phase, which then
counts no failure of its own for it. Exits 1 when anything failed.
"""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree


def reason_from(output):
    lines = [line.strip() for line in (output or "").splitlines() if line.strip()]
    skipped = [line for line in lines if "skip" in line.lower()]
    text = (skipped or lines or ["no reason given"])[-1]
    return text if len(text) <= 100 else text[:97] + "..."


def ctest(path):
    passed, failed, skipped = [], [], []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        name = case.get("name")
        if case.find("failure") is not None or case.get("status") == "fail":
            failed.append(name)
        elif case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
            skipped.append((name, reason_from(case.findtext("system-out"))))
        else:
            passed.append(name)
    return passed, failed, skipped


FUZZ_ROW = re.compile(r"^(\S+)\s+\d+\s+\S+\s+\S+\s+(ok|FOUND.*)$")


def fuzz(path):
    passed, failed = [], []
    with open(path, errors="replace") as f:
        for line in f:
            row = FUZZ_ROW.match(line.rstrip("\n"))
            if row:
                (passed if row.group(2) == "ok" else failed).append(row.group(1))
    return passed, failed, []


UNITTEST_ROW = re.compile(r"^(test\w*) \(([\w.]+)\)(?:\n.*?)? \.\.\. (ok|FAIL|ERROR|skipped (.*)|"
                          r"expected failure|unexpected success)$", re.M)


def unittest(path):
    passed, failed, skipped = [], [], []
    with open(path, errors="replace") as f:
        for name, _, result, reason in UNITTEST_ROW.findall(f.read()):
            if result == "ok" or result == "expected failure":
                passed.append(name)
            elif result.startswith("skipped"):
                skipped.append((name, reason.strip("'\"")))
            else:
                failed.append(name)
    return passed, failed, skipped


def main(phases):
    rows = []
    for phase in phases:
        name, entry = phase.split("=", 1)
        kind, path, status = entry.rsplit(":", 2)
        passed, failed, skipped = [], [], []
        if os.path.exists(path):
            passed, failed, skipped = {"ctest": ctest, "fuzz": fuzz,
                                       "unittest": unittest}[kind](path)
        note = ""
        if status == "part" and failed and rows and rows[-1]["itself"]:
            # What failed the phase this one runs inside.
            rows[-1].update(failed=[], note="", itself=False)
        itself = False
        if status in ("0", "part") and not os.path.exists(path):
            note = " — did not run (a phase before it failed)"
        elif status not in ("0", "part") and not failed:
            failed = ["(the phase itself)"]
            itself = True
            note = (" — ended with status %s after its tests" if passed or skipped else
                    " — ended with status %s before its tests could be counted") % status
        rows.append(dict(name=name, passed=passed, failed=failed, skipped=skipped, note=note,
                         itself=itself))
    print("\n== Summary")
    total_passed = total_failed = 0
    for row in rows:
        print("%-24s %4d passed, %d failed, %d skipped%s" % (
            row["name"] + ":", len(row["passed"]), len(row["failed"]), len(row["skipped"]),
            row["note"]))
        for test in row["failed"]:
            print("    failed: %s" % test)
        for test, reason in row["skipped"]:
            print("    skipped: %s (%s)" % (test, reason))
        total_passed += len(row["passed"])
        total_failed += len(row["failed"])
    print("%d passed, %d failed" % (total_passed, total_failed))
    return 1 if total_failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
