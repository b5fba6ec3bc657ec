#!/usr/bin/env python3
"""The firmware examples as a user runs them: the HEX files the build
assembled, run by the built agsi-host with both plug-ins, headless, with
press.lua (or a script of this folder) at the bench. What they show is read
from the JSON report (Python's json module), the waveforms from the VCD
read back through gtkwave's vcd2fst and fst2vcd.

Run by CTest one class at a time: firmware_examples_test.py Calculator.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

HOST = os.environ["AGSI_HOST"]
FIRMWARE = os.environ["FIRMWARE_DIR"]          # the build's NAME.hex and NAME.map
EXAMPLES = os.environ["EXAMPLES_DIR"]          # the sources' examples/
HERE = os.path.dirname(os.path.abspath(__file__))
PRESS = os.path.join(EXAMPLES, "firmware", "press.lua")

# The seven-segment figures, segment a = bit 0 ... g = bit 6, lit = 1:
#   0 = a b c d e f, 1 = b c, 2 = a b d e g, 3 = a b c d g, 4 = b c f g,
#   5 = a c d f g, 6 = a c d e f g, 7 = a b c, 8 = all, 9 = a b c d f g,
#   E = a d e f g, - = g.
FIGURES = {"0": 0x3F, "1": 0x06, "2": 0x5B, "3": 0x4F, "4": 0x66, "5": 0x6D, "6": 0x7D,
           "7": 0x07, "8": 0x7F, "9": 0x6F, "E": 0x79, "-": 0x40}
FIGURE_OF = {pattern: figure for figure, pattern in FIGURES.items()}

# The firmware's scan: T3 counts down from 2499 in steps of 8 cycles and
# its underflow selects the next line: (2499 + 1) x 8 cycles a line.
CYCLES_PER_LINE = 20000


def run(program, *arguments, clock=None, vcd=None, options=(), expect_status=0):
    """agsi-host --firmware NAME.hex ARGUMENTS: (report, stdout)."""
    folder = tempfile.mkdtemp(prefix="firmware-examples-")
    report_path = os.path.join(folder, "report.json")
    command = [HOST, "--headless", "--firmware", os.path.join(FIRMWARE, program + ".hex"),
               "--symbols", os.path.join(FIRMWARE, program + ".map"), "--report-json", report_path,
               "--timeout", "120"]
    if clock:
        command += ["--clock", clock]
    if vcd:
        command += ["--vcd", vcd]
    command += list(options)
    done = subprocess.run(command + list(arguments), capture_output=True, text=True, errors="replace",
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    if done.returncode != expect_status:
        raise AssertionError(f"{' '.join(command + list(arguments))}: exit {done.returncode}\n"
                             f"{done.stdout}\n{done.stderr}")
    with open(report_path, encoding="utf-8") as file:
        return json.load(file), done.stdout


def digits(report):
    """LED5..LED0 as the figures they show, dark digits left out."""
    shown = ""
    for n in range(5, -1, -1):
        pattern = report["vtr"][f"LED{n}"]
        if pattern:
            shown += FIGURE_OF.get(pattern, "?")
    return shown


def symbol(program, name):
    with open(os.path.join(FIRMWARE, program + ".map"), encoding="utf-8") as file:
        for line in file:
            words = line.split()
            if len(words) == 2 and words[0] == name:
                return int(words[1], 16)
    raise AssertionError(f"{name} not in {program}.map")


class Calculator(unittest.TestCase):
    # keys pressed, the LCD's first line, the number on the digits and on
    # the LCD's second line (right-aligned), worked by hand.
    CASES = [
        ("12+34=", "12+34=46", "46"),
        ("7*8-6/5=", "7*8-6/5=10", "10"),               # left to right: 56 - 6 = 50, / 5
        ("9-12=", "9-12=-3", "-3"),
        ("99*C5+5=", "5+5=10", "10"),                   # C starts again
        ("8/0=", "8/0", "E"),                           # division by zero
        ("999999+1=", "999999+1", "E"),                 # 1000000 needs seven digits
        ("1234567", "123456", "123456"),                # a seventh digit is ignored
        ("0-99999=", "0-99999=-99999", "-99999"),       # the lowest number shown
        ("0-99999-1=", "0-99999-1", "E"),
        ("0-7/2=", "0-7/2=-3", "-3"),                   # truncated towards zero
        ("1000*1000=", "1000*1000", "E"),
        ("65535*65537=", "65535*65537", "E"),           # FFFF'FFFFh: past 31 bits
        ("99999*10=", "99999*10=999990", "999990"),     # 869Fh x 10 carries into the high word
        ("999*999=", "999*999=998001", "998001"),
        ("12+-3=", "12-3=9", "9"),                      # the second operator replaces the first
        ("2+3=+4=", "5+4=9", "9"),                      # an operator after = goes on from the result
        ("0-3=*4=", "-3*4=-12", "-12"),
        ("111111+222222+333333+1=", "1+222222+333333+1=666667", "666667"),  # the last 24 characters
    ]

    def check(self, report, line1, number):
        self.assertEqual(report["lcd"], [line1.ljust(24), number.rjust(24)])
        self.assertEqual(digits(report), number)

    def test_calculations_clicked_in_manual_mode(self):
        for keys, line1, number in self.CASES:
            with self.subTest(keys=keys):
                report, _ = run("calculator", PRESS, keys)
                self.check(report, line1, number)
                results = [line for line in report["console"].splitlines()[1:]]
                wanted = [line1] if "=" in line1 else []
                self.assertEqual(results[-1:], wanted)
                self.assertEqual(report["console"].splitlines()[0], "calculator: ready")

    def test_automatic_mode_releases_each_key_by_the_panels_timer(self):
        report, out = run("calculator", PRESS, "12+34=", "automatic")
        self.check(report, "12+34=46", "46")
        self.assertIn("1300: automatic", out)
        self.assertEqual(report["console"], "calculator: ready\n12+34=46\n")

    def test_the_report_ends_the_run_with_the_program_still_running(self):
        report, out = run("calculator", PRESS, "12+34=")
        self.assertEqual(report["stop"]["reason"], "script-finished")
        # press.lua: 1000000 cycles for the start, 600000 held and 600000 up per key.
        self.assertEqual(report["cycles"], 1000000 + 6 * 1200000)
        self.assertIn("|12+34=46                |", out)
        self.assertIn("Console (ASC0)", out)


class KeyEcho(unittest.TestCase):
    def test_each_key_by_its_legend_and_its_number(self):
        # Key k sits on scan line k / 6, return line k % 6: "9" is 3 x 6 + 2.
        for keys, numbers, last in [(["9", "A", "cos"], [20, 30, 1], "cos"),
                                    (["0", "right"], [35, 5], "right"),
                                    (["1/x"], [0], "1/x")]:
            with self.subTest(keys=keys):
                report, _ = run("key_echo", PRESS, *keys)
                self.assertEqual(report["lcd"], ["Press a key".ljust(24), f"last key: {last}".ljust(24)])
                self.assertEqual(digits(report), str(numbers[-1]))
                told = "".join(f"key {n}: {k}\n" for n, k in zip(numbers, keys))
                self.assertEqual(report["console"], "key_echo: press a key\n" + told)

    def test_a_bouncing_key_counts_once_it_has_settled(self):
        report, out = run("key_echo", os.path.join(HERE, "bounce.lua"))
        self.assertIn("after the bounces: no key", out)
        self.assertIn("held: 1 key 20", out)
        self.assertEqual(report["lcd"][1], "last key: 9".ljust(24))

    def test_automatic_mode(self):
        report, _ = run("key_echo", PRESS, "up", "automatic")
        self.assertEqual(report["lcd"][1], "last key: up".ljust(24))
        self.assertEqual(digits(report), "10")


class LcdHello(unittest.TestCase):
    def test_alone_it_writes_both_lines_and_stops_at_its_end(self):
        report, _ = run("lcd_hello", options=["--open-windows"])
        self.assertEqual(report["stop"]["reason"], "jump-to-self")
        self.assertEqual(report["stop"]["address"], symbol("lcd_hello", "done"))
        # The cursor blinks after the second line's text: in its blink phase
        # the window shows the mark 83h there.
        self.assertEqual([row.replace("\x83", " ") for row in report["lcd"]],
                         ["Hello, world!".ljust(24), "80C166 firmware".ljust(24)])
        self.assertNotIn("\x83", report["lcd"][1][:15] + report["lcd"][1][16:])
        # Ready (15), display on (bit 8), cursor (bit 9) blinking (bit 10).
        self.assertEqual(report["vtr"]["LCD_STATUS"], 0x070F)
        self.assertEqual(report["console"],
                         "lcd_hello: starting\nchip select 3: LCD at 0x40000\n"
                         "LCD on after its power-on wait\ntext on both lines\n"
                         "display moved 8 columns left\nand back: done\n")
        # 20 ms of power-on wait and 16 shifts 100 ms apart: 1620 ms of
        # delays, 32400000 cycles; the console's 138 characters at 3520
        # cycles each come on top (less the last one, still going out), 51
        # LCD accesses of 740 cycles at most, and the few instructions that
        # start T4 again for each of the 1620 milliseconds (40 cycles at most).
        self.assertGreater(report["cycles"], 32400000 + 137 * 3520)
        self.assertLess(report["cycles"], 32400000 + 138 * 3520 + 51 * 740 + 1620 * 40)

    def test_the_display_moves_slowly(self):
        report, out = run("lcd_hello", os.path.join(HERE, "lcd_hello_bench.lua"))
        text_at = int(re.search(r"text after (\d+) cycles", out).group(1))
        # Before the text: the 20 ms wait (400000 cycles and T4's restarts,
        # 40 cycles a millisecond at most), 82 characters on the console
        # (3520 cycles each, the last still going out), 40 LCD accesses (740
        # cycles at most), and the script looks every 10000 cycles.
        self.assertGreater(text_at, 400000 + 81 * 3520)
        self.assertLess(text_at, 400000 + 20 * 40 + 82 * 3520 + 40 * 740 + 10000)
        self.assertIn("moved left: [orld!                   ] [irmware                 ]", out)
        self.assertIn("back: [Hello, world!           ] [80C166 firmware         ]", out)
        self.assertEqual(report["stop"]["reason"], "jump-to-self")


def waves(vcd):
    """The VCD read back by gtkwave: (cycles per time unit, {scope.name: [(time, value)]})."""
    fst = vcd + ".fst"
    back = vcd + ".back.vcd"
    subprocess.run([os.environ["VCD2FST"], vcd, fst], check=True, capture_output=True)
    with open(back, "w", encoding="utf-8") as file:
        subprocess.run([os.environ["FST2VCD"], fst], check=True, stdout=file, stderr=subprocess.DEVNULL)
    units = {"s": 1, "ms": 1e-3, "us": 1e-6, "ns": 1e-9, "ps": 1e-12, "fs": 1e-15}
    names, changes, scopes, time, unit = {}, {}, [], 0, None
    with open(back, encoding="utf-8") as file:
        text = file.read()
    tokens = iter(text.split())
    for word in tokens:
        if word == "$timescale":
            scale = next(tokens)
            match = re.fullmatch(r"(\d+)([a-z]+)", scale)
            if match:
                unit = int(match.group(1)) * units[match.group(2)]
            else:
                unit = int(scale) * units[next(tokens)]
        elif word == "$scope":
            next(tokens)
            scopes.append(next(tokens))
        elif word == "$upscope":
            scopes.pop()
        elif word == "$var":
            next(tokens), next(tokens)
            code, name = next(tokens), next(tokens)
            names[code] = scopes[-1] + "." + name
            changes[names[code]] = []
        elif word.startswith("#"):
            time = int(word[1:])
        elif word[0] in "bB":
            code = next(tokens)
            if code in names:
                changes[names[code]].append((time, int(word[1:], 2)))
        elif word[0] in "01" and word[1:] in names:
            changes[names[word[1:]]].append((time, int(word[0])))
    return unit, changes


def value_at(wave, time):
    value = None
    for at, v in wave:
        if at > time:
            break
        value = v
    return value


def scan(vcd, clock_hz):
    """The line selections of the last 13 interrupts, [(cycle, line, P8 then,
    P2 before)]; the P8 changes made while a line was selected; the waves."""
    unit, changes = waves(vcd)
    cycles_per_unit = unit * clock_hz
    p2, p8 = changes["sfr.P2"], changes["sfr.P8"]
    selections = []
    for index, (time, value) in enumerate(p2):
        off = ~value & 0x3F
        if index > 0 and off and off & (off - 1) == 0:
            selections.append((round(time * cycles_per_unit), off.bit_length() - 1,
                               value_at(p8, time) & 0xFF, p2[index - 1][1]))
    selections = selections[-13:]
    first = selections[0][0] / cycles_per_unit
    latched_late = [(t, v) for t, v in p8 if t >= first and value_at(p2, t) != 0x3F]
    return selections, latched_late, changes, cycles_per_unit


class Waveforms(unittest.TestCase):
    def check_scan(self, scanned):
        # 12+34=46: LED1 shows 4 (b c f g: 66h), LED0 6 (a c d e f g: 7Dh),
        # driven low on P8; the other digits dark (FFh).
        segments = {0: ~0x7D & 0xFF, 1: ~0x66 & 0xFF}
        selections, latched_late = scanned
        self.assertEqual(len(selections), 13)
        for (cycle, line, *_), (next_cycle, next_line, *_) in zip(selections, selections[1:]):
            self.assertEqual(next_line, (line + 1) % 6)
            self.assertEqual(next_cycle - cycle, CYCLES_PER_LINE)
        for cycle, line, p8, before in selections:
            self.assertEqual(p8, segments.get(line, 0xFF), f"line {line} at cycle {cycle}")
            self.assertEqual(before, 0x3F, "every line off before the next is selected")
        self.assertEqual(latched_late, [], "the segments change only while every line is off")

    def test_the_scan_lines_and_segments_read_back(self):
        vcd = os.path.join(tempfile.mkdtemp(prefix="firmware-vcd-"), "calculator.vcd")
        report, _ = run("calculator", PRESS, "12+34=", vcd=vcd)
        selections, latched_late, changes, cycles_per_unit = scan(vcd, 20e6)
        self.assertEqual(cycles_per_unit, 0.2)   # 10 ns units, 50 ns cycles
        self.check_scan((selections, latched_late))
        # The "=" key (23: line 3, return line 5) held: P2 bit 13 read low.
        port2 = changes["vtr.PORT2"]
        self.assertTrue(any(v & 0x3F == 0x37 and v & (1 << 13) == 0 for _, v in port2))

    def test_another_clock_gives_the_same_run_in_cycles(self):
        # The firmware counts in cycles (T3's reload, the delays) and so does
        # press.lua: at 10 MHz every cycle lasts twice as long, the run is the same.
        folder = tempfile.mkdtemp(prefix="firmware-clock-")
        runs = {}
        for clock, hz in [("20MHz", 20e6), ("10MHz", 10e6)]:
            vcd = os.path.join(folder, clock + ".vcd")
            report, out = run("calculator", PRESS, "12+34=", clock=clock, vcd=vcd)
            selections, latched_late, _, cycles_per_unit = scan(vcd, hz)
            self.check_scan((selections, latched_late))
            runs[clock] = (report, out, selections, cycles_per_unit)
        fast, slow = runs["20MHz"], runs["10MHz"]
        for key in ("lcd", "vtr", "console", "cycles", "instructions", "cpu"):
            self.assertEqual(fast[0][key], slow[0][key], key)
        self.assertEqual([s[0] for s in fast[2]], [s[0] for s in slow[2]])
        self.assertIn("(410 ms at 20 MHz;", fast[1])
        self.assertIn("(820 ms at 10 MHz;", slow[1])


class Cookbook(unittest.TestCase):
    """Every code block of the README's cookbook is taken from a file that the
    build assembles or a test runs."""

    SOURCES = [os.path.join(EXAMPLES, "firmware"), EXAMPLES, HERE]

    @staticmethod
    def blocks(readme):
        with open(readme, encoding="utf-8") as file:
            text = file.read()
        start = text.index("## A firmware author's cookbook")
        end = text.find("\n## ", start + 1)
        section = text[start:end if end >= 0 else len(text)]
        blocks = [m.group(1) for m in re.finditer(r"```[a-z]*\n(.*?)```", section, re.S)]
        section = re.sub(r"```.*?```", "", section, flags=re.S)
        indented, current = [], []
        for line in section.split("\n") + [""]:
            if line.startswith("    ") or (current and line == ""):
                current.append(line[4:])
            else:
                if any(current):
                    indented.append("\n".join(current).strip("\n") + "\n")
                current = []
        return blocks + indented

    @staticmethod
    def lines(text):
        """Lines without their indentation and comment mark, blank lines left out."""
        out = []
        for line in text.split("\n"):
            line = re.sub(r"^(;|--|#)( |$)", "", line.strip()).strip()
            if line:
                out.append(line)
        return out

    def sources(self):
        for folder in self.SOURCES:
            for name in sorted(os.listdir(folder)):
                if name.endswith((".asm", ".inc", ".lua", ".sh")) and os.path.isfile(os.path.join(folder, name)):
                    with open(os.path.join(folder, name), encoding="utf-8") as file:
                        yield name, self.lines(file.read())

    def test_every_block_is_in_a_file(self):
        blocks = self.blocks(os.environ["README"])
        self.assertGreaterEqual(len(blocks), 5, "the cookbook has its code blocks")
        files = list(self.sources())
        for block in blocks:
            wanted = self.lines(block)
            found = [name for name, lines in files
                     if any(lines[i:i + len(wanted)] == wanted for i in range(len(lines)))]
            self.assertTrue(found, "this cookbook block is in no example or test file:\n" + block)


if __name__ == "__main__":
    unittest.main()
