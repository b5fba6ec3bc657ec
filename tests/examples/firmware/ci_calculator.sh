#!/usr/bin/env bash
# The calculator firmware checked as a CI job would: the run's JSON report
# read by Python. Run by CTest with the build's agsi-host on PATH, in a
# folder with calculator.hex (the build's) and press.lua.
set -euo pipefail
agsi-host --firmware calculator.hex --report-json report.json press.lua 12+34=
python3 - report.json <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
assert report["lcd"][1].strip() == "46", report["lcd"]
assert report["vtr"]["LED1"] == 0x66 and report["vtr"]["LED0"] == 0x7D, report["vtr"]
assert "12+34=46" in report["console"].splitlines(), report["console"]
PY
