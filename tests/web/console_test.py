#!/usr/bin/python3
"""The web console in a real headless Chromium against a real `tunectl serve`.

    console_test.py --tunectl COMMAND [--romflash PATH] CASE

Each case starts `tunectl --state FILE [--sensor ...] serve --listen 127.0.0.1:0` in a folder of its
own, opens the address it prints (with its token) and works the page as a person does: keys on the
sliders, clicks on the buttons, files chosen in the file inputs. Exit status 0 passed, 1 failed,
77 skipped (a case whose server side is not there yet says why).
"""
import argparse
import json
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException, TimeoutException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

SKIP = 77
CACHE_RATIO = "0x030600FD"  # "CPU Cache Ratio": index 0 is ratio 8
CPU_FAN = "0x04070010"      # "CPU Fan": the header's control setting
LOAD_LINE = "0x0E080020"    # "CPU Load-line Calibration": "Level 1" ... "Level 7"
PROFILE_MODE = "0x09080000"  # "Vexo Overclocking": labels with gaps (indices 2 and 4 have none)
PERFORMANCE_RATIO = "0x03060013"  # "Performance Core Ratio": index 0 is ratio 30, a value a core group
DEFAULT_PERFORMANCE_RATIO = "0x030600F9"  # read-only, a value a core group
CORE_SVID_VOLTAGE = "0x030D0012"  # "Global Core SVID Voltage": offset, target and mode
CPU_TEMPERATURE = "0x06030012"
PLUS_12V = "0x06020080"
MEASURED = {"PPT Value[W]"}  # reads the package power measured, so two reads differ
ADDRESS_LINE = re.compile(r"^http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})$")


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Server:
    """A running `tunectl serve`; its first line of output is the address to open."""

    def __init__(self, tunectl, state, sensors=(), faults=()):
        argv = shlex.split(tunectl) + ["--state", state]
        for s in sensors:
            argv += ["--sensor", s]
        for f in faults:
            argv += ["--fault", f]
        argv += ["serve", "--listen", "127.0.0.1:0"]
        self.argv = argv
        self.log = open(state + ".serve.log", "ab")
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=self.log)
        line = self._first_line(60.0)  # tunectl.exe under Wine starts slower
        match = ADDRESS_LINE.match(line)
        check(match, f"serve's first line is not the address with its token: {line!r}")
        self.url = line
        self.base = f"http://127.0.0.1:{match.group(1)}"
        self.token = match.group(2)

    def _first_line(self, seconds):
        deadline = time.monotonic() + seconds
        data = b""
        while b"\n" not in data:
            left = deadline - time.monotonic()
            if left <= 0 or self.proc.poll() is not None:
                self.stop()
                raise Failure(f"{' '.join(self.argv)} printed no address (exit {self.proc.returncode}, "
                              f"output {data!r})")
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 4096)
                if not chunk:
                    continue
                data += chunk
        # A Windows build writes its text lines with CRLF.
        return data.split(b"\n", 1)[0].decode().removesuffix("\r")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)  # Ctrl-C; Wine hands it to a Windows program as one
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                raise Failure("serve did not stop within 15 s of SIGINT")
        self.log.close()
        return self.proc.returncode


def browser(download_dir):
    options = Options()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1400,1000", f"--user-data-dir={download_dir}/profile"):
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"download.default_directory": download_dir,
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": download_dir})
    return driver


class Page:
    def __init__(self, driver, server):
        self.driver = driver
        self.server = server

    def wait(self, what, condition, seconds=20):
        try:
            return WebDriverWait(self.driver, seconds, poll_frequency=0.1,
                                 ignored_exceptions=[StaleElementReferenceException, Failure]).until(lambda d: condition())
        except TimeoutException:
            errors = self.console_errors()
            raise Failure(f"waited {seconds} s for {what}" + (f"; the console said: {errors}" if errors else ""))

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self):
        self.driver.get(self.server.url)
        # The token is exchanged for the session cookie and the address loses it.
        self.wait("the page at / without the token", lambda: self.driver.current_url == self.server.base + "/")
        self.wait("the items", lambda: self.js("return document.querySelectorAll('#families tbody tr').length") > 0)

    def row(self, item_id):
        return self.driver.find_element(By.CSS_SELECTOR, f'#families tr[data-id="{item_id}"]')

    def cell(self, item_id, css):
        """The text of a cell of the item's row, read in one step (the rows are rebuilt after a set
        or a profile, so an element found first may be gone by the time its text is asked)."""
        text = self.js("const c = document.querySelector(`#families tr[data-id=\"${arguments[0]}\"] ${arguments[1]}`);"
                       "return c ? c.textContent.trim() : null;", item_id, css)
        check(text is not None, f"no {css} in the row of {item_id}")
        return text

    def console_errors(self):
        return [entry["message"] for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def no_console_errors(self, refused=()):
        """No script fault or CSP violation; the browser's own line for an answer with an error status
        is expected only for the requests in `refused` ((path, status), where the case asked for it)."""
        expected = [f"{self.server.base}{path} - Failed to load resource: the server responded with a status of {status}"
                    for path, status in refused]
        errors = [e for e in self.console_errors() if not any(e.startswith(x) for x in expected)]
        check(not errors, f"the page logged errors (a CSP violation or a script fault): {errors}")

    def set_item_with_keys(self, item_id, keys):
        """Moves the item's slider with the keyboard and presses its Set button."""
        slider = self.row(item_id).find_element(By.CSS_SELECTOR, "input[type=range]")
        slider.send_keys(*keys)
        shown = int(slider.get_attribute("value"))
        self.row(item_id).find_element(By.CSS_SELECTOR, "button.set").click()
        self.wait(f"{item_id}'s set to answer",
                  lambda: "Setting" not in self.cell(item_id, ".message") and self.cell(item_id, ".message"))
        return shown

    def sensor(self, sensor_id):
        return self.driver.find_element(By.CSS_SELECTOR, f'#charts figure[data-id="{sensor_id}"]')

    def points(self, sensor_id):
        return int(self.sensor(sensor_id).find_element(By.TAG_NAME, "canvas").get_attribute("data-points") or 0)


# ------------------------------------------------------------------------------------------ cases

def case_items(ctx):
    """Every registered item in its family with name, physical value, unit and a control in range."""
    page = ctx.page()
    page.wait("the items", lambda: page.js("return document.querySelectorAll('#families tbody tr').length") == 128)
    visible = page.js("return document.querySelectorAll('#families tbody tr:not([hidden])').length")
    page.driver.find_element(By.ID, "show-hidden").click()
    page.wait("all 128 items shown", lambda: page.js(
        "return document.querySelectorAll('#families tbody tr:not([hidden])').length") == 128)
    check(page.driver.find_element(By.ID, "item-count").text == "128 of 128 items shown", "the count shown")
    page.driver.find_element(By.ID, "show-hidden").click()
    check(page.js("return document.querySelectorAll('#families tbody tr:not([hidden])').length") == visible,
          "hiding the hidden items again")
    page.driver.find_element(By.ID, "show-hidden").click()
    records = ctx.api_json("/api/items")["items"]
    check(len(records) == 128, f"the API lists {len(records)} items")
    shown = page.js("""return [...document.querySelectorAll('#families section.family')].map(s => ({
        family: s.dataset.family, ids: [...s.querySelectorAll('tbody tr')].map(r => r.dataset.id)}));""")
    by_id = {r["id"]: r for r in records}
    order = [r["id"] for r in records]
    check(sorted(i for s in shown for i in s["ids"]) == sorted(order), "the page shows other items than the API")
    for family in shown:
        check(family["ids"] == [i for i in order if by_id[i].get("group") == family["family"]],
              f"the family {family['family']} holds other items, or in another order, than the API's")
    for record in records:
        row = page.row(record["id"])
        check(row.find_element(By.CSS_SELECTOR, ".name").text == (record["name"] or "(unnamed)"),
              f"{record['id']}'s name")
        if record["name"] not in MEASURED:
            check(page.cell(record["id"], "td.physical") == (record["physical"] or ""),
                  f"{record['id']}'s physical value")
        check(page.cell(record["id"], "td.unit") == (record.get("unit") or ""), f"{record['id']}'s unit")
        slider = row.find_elements(By.CSS_SELECTOR, "input[type=range]")
        if slider and record.get("range"):
            check((int(slider[0].get_attribute("min")), int(slider[0].get_attribute("max"))) ==
                  (record["range"]["min"], record["range"]["max"]), f"{record['id']}'s slider is not its range")
    check(page.cell(CACHE_RATIO, "td.physical") == "ratio 50", "the cache ratio's physical value")
    # The counters and the firmware's identity are shown too.
    page.wait("the board counters", lambda: page.js("return document.querySelectorAll('#stats tr').length") > 0)
    page.wait("the firmware information", lambda: page.js("return document.querySelectorAll('#firmware-info dt').length") > 0)
    page.no_console_errors()


def case_cache_ratio(ctx):
    """The cache ratio moved with the keyboard, set, and read back, also after a reload."""
    page = ctx.page()
    before = int(page.row(CACHE_RATIO).find_element(By.CSS_SELECTOR, "input[type=range]").get_attribute("value"))
    shown = page.set_item_with_keys(CACHE_RATIO, [Keys.ARROW_LEFT, Keys.ARROW_LEFT, Keys.ARROW_LEFT])
    check(shown == before - 3, f"three left arrows moved the slider from {before} to {shown}")
    message = page.cell(CACHE_RATIO, ".message")
    check("applied live and stored" in message, f"the set's answer: {message!r}")
    check(page.cell(CACHE_RATIO, "td.physical") == f"ratio {8 + shown}", "the ratio read back after the set")
    check(ctx.api_json(f"/api/items/{CACHE_RATIO}")["value"] == shown, "the server holds another value")
    page.driver.refresh()
    page.wait("the items again", lambda: page.js("return document.querySelectorAll('#families tbody tr').length") == 128)
    check(page.cell(CACHE_RATIO, "td.physical") == f"ratio {8 + shown}", "the ratio after a reload")
    slider = page.row(CACHE_RATIO).find_element(By.CSS_SELECTOR, "input[type=range]")
    check(int(slider.get_attribute("value")) == shown, "the slider after a reload")
    page.no_console_errors()


def case_fan_mode(ctx):
    """A fan header's mode stored only (not applied live), and what the page says for each choice; an
    item with option labels set by its label."""
    page = ctx.page()
    page.driver.find_element(By.ID, "mode-apply").click()  # store only
    chosen = page.set_item_with_keys(CPU_FAN, [Keys.ARROW_RIGHT])
    check(chosen == 1, f"a right arrow from 0 gave {chosen}")
    check(page.cell(CPU_FAN, ".message").startswith("stored for the next start"), page.cell(CPU_FAN, ".message"))
    check(ctx.api_json(f"/api/items/{CPU_FAN}")["value"] == 1, "the fan mode was not stored")
    # Neither apply nor store: the page refuses before asking the server.
    page.driver.find_element(By.ID, "mode-store").click()
    page.set_item_with_keys(CPU_FAN, [Keys.HOME])
    check("Choose apply, store or both" in page.cell(CPU_FAN, ".message"), page.cell(CPU_FAN, ".message"))
    check(ctx.api_json(f"/api/items/{CPU_FAN}")["value"] == 1, "a set without apply or store reached the board")
    page.driver.find_element(By.ID, "mode-apply").click()  # apply only
    page.set_item_with_keys(CPU_FAN, [Keys.HOME])
    check(page.cell(CPU_FAN, ".message").startswith("applied live, not stored"), page.cell(CPU_FAN, ".message"))

    # An item with option labels: an option list of them, chosen by its label.
    page.driver.find_element(By.ID, "mode-store").click()  # both again
    record = ctx.api_json(f"/api/items/{LOAD_LINE}")
    chooser = Select(page.row(LOAD_LINE).find_element(By.TAG_NAME, "select"))
    check([o.text for o in chooser.options] == record["options"], "the option list is not the item's labels")
    chooser.select_by_visible_text("Level 6")
    page.row(LOAD_LINE).find_element(By.CSS_SELECTOR, "button.set").click()
    page.wait("the option's set", lambda: page.cell(LOAD_LINE, ".message").startswith("applied live and stored"))
    check(ctx.api_json(f"/api/items/{LOAD_LINE}")["value"] == 5, "Level 6 is not index 5 on the board")
    # Where a label is missing the index is no option: it cannot be chosen.
    gaps = Select(page.row(PROFILE_MODE).find_element(By.TAG_NAME, "select"))
    labels = ctx.api_json(f"/api/items/{PROFILE_MODE}")["options"]
    check([o.is_enabled() for o in gaps.options] == [label is not None for label in labels],
          "an index without a label can be chosen")
    page.no_console_errors()


def group_text(page, item_id, group):
    return page.cell(item_id, f'li[data-group="{group}"] .physical')


def case_core_groups(ctx):
    """A core group's ratio set on its own row, the others left; then every group at once; and an
    internal voltage's offset set in its field, its settings read back."""
    page = ctx.page()
    before = [group_text(page, PERFORMANCE_RATIO, g) for g in range(8)]
    check(before[0] == "ratio 58" and before[2] == "ratio 55", f"the core groups' ratios: {before}")
    slider = page.row(PERFORMANCE_RATIO).find_element(By.CSS_SELECTOR, 'li[data-group="2"] input[type=range]')
    slider.send_keys(*[Keys.ARROW_LEFT] * 5)
    page.row(PERFORMANCE_RATIO).find_element(By.CSS_SELECTOR, 'li[data-group="2"] button.set').click()
    page.wait("group 2's ratio read back", lambda: group_text(page, PERFORMANCE_RATIO, 2) == "ratio 50")
    after = [group_text(page, PERFORMANCE_RATIO, g) for g in range(8)]
    check(after[:2] + after[3:] == before[:2] + before[3:], f"a set of group 2 moved others: {before} -> {after}")
    check([g["physical"] for g in ctx.api_json(f"/api/items/{PERFORMANCE_RATIO}")["groups"]] == after,
          "the server holds other ratios than the page shows")

    every = page.row(PERFORMANCE_RATIO).find_element(By.CSS_SELECTOR, 'li[data-group="all"] input[type=range]')
    every.send_keys(Keys.HOME)
    page.row(PERFORMANCE_RATIO).find_element(By.CSS_SELECTOR, 'li[data-group="all"] button.set').click()
    page.wait("every group's ratio read back",
              lambda: [group_text(page, PERFORMANCE_RATIO, g) for g in range(8)] == ["ratio 30"] * 8)
    # A read-only item with core groups lists them without a control.
    check(not page.row(DEFAULT_PERFORMANCE_RATIO).find_elements(By.CSS_SELECTOR, "input, button"),
          "the read-only default ratios have a control")

    offset = page.row(CORE_SVID_VOLTAGE).find_element(By.CSS_SELECTOR, 'input[aria-label$="offset (mV)"]')
    offset.clear()
    offset.send_keys("-50")
    page.row(CORE_SVID_VOLTAGE).find_element(By.CSS_SELECTOR, "button.set").click()
    page.wait("the voltage's settings read back",
              lambda: page.cell(CORE_SVID_VOLTAGE, "td.physical") == "offset -50 mV, target auto, mode 0")
    check(ctx.api_json(f"/api/items/{CORE_SVID_VOLTAGE}")["settings"]["offset_mv"] == -50, "the offset not held")
    page.no_console_errors()


ACCESSIBILITY_SCRIPT = """
function name(c) {
  if (c.getAttribute('aria-label')) return c.getAttribute('aria-label');
  const by = c.getAttribute('aria-labelledby');
  if (by) return by.split(' ').map(id => (document.getElementById(id) || {}).textContent || '').join(' ').trim();
  if (c.labels && c.labels.length) return [...c.labels].map(l => l.textContent).join(' ').trim();
  if (c.tagName === 'BUTTON') return c.textContent.trim();
  return '';
}
function rgb(text) { const m = text.match(/[\\d.]+/g).map(Number); return {r: m[0], g: m[1], b: m[2], a: m.length > 3 ? m[3] : 1}; }
function luminance(c) {
  const f = v => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
}
function background(e) {
  for (; e; e = e.parentElement) { const c = rgb(getComputedStyle(e).backgroundColor); if (c.a > 0) return c; }
  return {r: 255, g: 255, b: 255, a: 1};
}
const unnamed = [...document.querySelectorAll('input, select, button, canvas, progress')]
  .filter(c => c.getClientRects().length && !name(c)).map(c => c.outerHTML.slice(0, 80));
const low = [];
for (const e of document.querySelectorAll('body *')) {
  if (!e.getClientRects().length || ![...e.childNodes].some(n => n.nodeType === 3 && n.textContent.trim())) continue;
  if (e.closest('button:disabled, input:disabled')) continue;
  const fg = rgb(getComputedStyle(e).color), bg = background(e);
  const [hi, lo] = [luminance(fg), luminance(bg)].sort((a, b) => b - a);
  const ratio = (hi + 0.05) / (lo + 0.05);
  if (ratio < 4.5) low.push(`${e.tagName} "${e.textContent.trim().slice(0, 30)}" ${ratio.toFixed(2)}`);
}
return {unnamed, low};
"""


def case_accessible(ctx):
    """Every control has a name a screen reader says, the text keeps a contrast of 4.5:1 against its
    background (with an alarm, a refused profile and a finished update on screen too), and the items
    are reached and set with the keyboard alone."""
    ctx.restart(sensors=["temperature:0=120"])
    page = ctx.page()
    page.wait("the charts", lambda: page.driver.find_elements(By.CSS_SELECTOR, "#charts figure"))
    page.driver.find_element(By.ID, "show-hidden").click()
    found = page.js(ACCESSIBILITY_SCRIPT)
    check(not found["unnamed"], f"controls without a name: {found['unnamed']}")
    check(not found["low"], f"text below a contrast of 4.5:1: {found['low'][:10]}")
    # The keyboard alone: Tab from the cache ratio's slider reaches its Set button, Enter presses it.
    slider = page.row(CACHE_RATIO).find_element(By.CSS_SELECTOR, "input[type=range]")
    slider.send_keys(Keys.ARROW_RIGHT)
    slider.send_keys(Keys.TAB)
    focused = page.js("return document.activeElement.getAttribute('aria-label')")
    check(focused == "Set CPU Cache Ratio", f"Tab from the slider lands on {focused!r}")
    page.driver.switch_to.active_element.send_keys(Keys.ENTER)
    page.wait("the set by keyboard", lambda: page.cell(CACHE_RATIO, "td.physical") == "ratio 51")
    page.no_console_errors()


def case_refused_set(ctx):
    """A set the board refuses (the mailbox rejects every command after the plug-in's load): the row
    says so with the server's reason and shows what the item reads back, never the value asked for."""
    ctx.restart(faults=["mailbox_reject:5"])
    page = ctx.page()
    page.set_item_with_keys(CACHE_RATIO, [Keys.ARROW_LEFT, Keys.ARROW_LEFT])
    message = page.row(CACHE_RATIO).find_element(By.CSS_SELECTOR, ".message")
    check("error" in message.get_attribute("class") and message.text.startswith("not accepted: status"),
          f"the refused set's answer: {message.text!r}")
    now = ctx.api_json(f"/api/items/{CACHE_RATIO}")
    check(f"reads {now['value']} ({now['physical']})" in message.text, f"the read-back is not named: {message.text!r}")
    check(page.cell(CACHE_RATIO, "td.physical") == now["physical"], "the row does not show the read-back")
    page.no_console_errors(refused=[(f"/api/items/{CACHE_RATIO}", 500)])


def sensor_text(page, sensor_id):
    return page.sensor(sensor_id).find_element(By.CSS_SELECTOR, ".now").text


def case_sensor_chart(ctx):
    """The CPU temperature's chart gains points; served again with another --sensor value, it shows that."""
    for celsius in (45, 63):
        ctx.restart(sensors=[f"temperature:0={celsius}", "fan:0=1800"])
        page = ctx.page()
        page.wait("the CPU temperature's chart", lambda: page.driver.find_elements(
            By.CSS_SELECTOR, f'#charts figure[data-id="{CPU_TEMPERATURE}"]'))
        first = page.points(CPU_TEMPERATURE)
        page.wait("three more points", lambda: page.points(CPU_TEMPERATURE) >= first + 3, seconds=15)
        check(sensor_text(page, CPU_TEMPERATURE) == f"{celsius:.1f} °C", sensor_text(page, CPU_TEMPERATURE))
        check("in-alarm" not in page.sensor(CPU_TEMPERATURE).get_attribute("class"), "CPU in alarm at a normal value")
        groups = page.js("return [...document.querySelectorAll('#charts section')].map(s => s.dataset.group)")
        check(sorted(groups) == ["fan", "temperature", "voltage"], f"chart groups {groups}")
        # Every reading of the API has its chart.
        readings = ctx.api_json("/api/sensors")["readings"]
        charts = page.js("return [...document.querySelectorAll('#charts figure')].map(f => f.dataset.id)")
        check(sorted(charts) == sorted(r["id"] for r in readings), "a sensor without a chart")
        page.no_console_errors()


def case_alarm(ctx):
    """A CPU temperature over its high limit: the limit drawn, the samples marked, the card and the
    summary say so, and a rail at its normal value is not in alarm."""
    ctx.restart(sensors=["temperature:0=120"])
    page = ctx.page()
    page.wait("the CPU in alarm", lambda: page.driver.find_elements(
        By.CSS_SELECTOR, f'#charts figure.in-alarm[data-id="{CPU_TEMPERATURE}"]'))
    card = page.sensor(CPU_TEMPERATURE)
    check(card.find_element(By.CSS_SELECTOR, ".alarm-text").text == "ALARM", "the card's alarm text")
    limits = card.find_element(By.CSS_SELECTOR, ".limits").text
    check("high limit" in limits, f"the CPU chart's limits: {limits!r}")
    check(int(card.find_element(By.TAG_NAME, "canvas").get_attribute("data-alarms") or 0) >= 1,
          "no sample marked in alarm on the chart")
    summary = page.driver.find_element(By.ID, "alarm-summary")
    check(summary.is_displayed() and "CPU" in summary.text, f"the alarm summary: {summary.text!r}")
    check("in-alarm" not in page.sensor(PLUS_12V).get_attribute("class"), "+12V in alarm at its normal value")
    page.no_console_errors()


def case_profile(ctx):
    """Saved (downloaded), changed, loaded, compared (the differences shown), then applied; and a
    profile with a value out of range refused at the comparison with nothing applied."""
    page = ctx.page()
    page.driver.find_element(By.ID, "profile-save").click()
    saved = os.path.join(ctx.downloads, "k900-profile.json")
    page.wait("the downloaded profile", lambda: os.path.exists(saved) and os.path.getsize(saved) > 0)
    time.sleep(0.3)
    with open(saved) as f:
        profile = json.load(f)
    entries = {e["id"]: e for e in profile["items"]}
    check(entries[CACHE_RATIO]["value"] == 42, f"the saved cache ratio: {entries[CACHE_RATIO]}")

    cases = [  # (file name, the cache ratio's value, compare's outcome)
        ("out-of-range.json", 9999, "refused"),
        ("changed.json", 30, "changes"),
    ]
    for name, value, outcome in cases:
        entries[CACHE_RATIO]["value"] = value
        path = os.path.join(ctx.folder, name)
        with open(path, "w") as f:
            json.dump(profile, f)
        page.driver.find_element(By.ID, "profile-file").send_keys(path)
        page.wait("Compare enabled", lambda: page.driver.find_element(By.ID, "profile-compare").is_enabled())
        check(not page.driver.find_element(By.ID, "profile-apply").is_enabled(), "Apply enabled before a dry run")
        page.driver.find_element(By.ID, "profile-compare").click()
        if outcome == "refused":
            page.wait("the refused rows", lambda: page.driver.find_elements(By.CSS_SELECTOR, "#profile-diff table.refused"))
            text = page.driver.find_element(By.CSS_SELECTOR, "#profile-diff table.refused").text
            check(CACHE_RATIO in text, f"the refused table names the item: {text!r}")
            check(not page.driver.find_element(By.ID, "profile-apply").is_enabled(), "Apply enabled for a refused profile")
            check(ctx.api_json(f"/api/items/{CACHE_RATIO}")["value"] == 42, "a refused profile changed the board")
            continue
        page.wait("the differences", lambda: page.driver.find_elements(By.CSS_SELECTOR, "#profile-diff table.diff tbody tr"))
        rows = page.driver.find_elements(By.CSS_SELECTOR, "#profile-diff table.diff tbody tr")
        check([r.get_attribute("data-id") for r in rows] == [CACHE_RATIO], "the dry run's differences")
        text = rows[0].text
        check("ratio 50" in text and "ratio 38" in text, f"the difference shows both ratios: {text!r}")
        check(ctx.api_json(f"/api/items/{CACHE_RATIO}")["value"] == 42, "the dry run changed the board")
        page.driver.find_element(By.ID, "profile-apply").click()
        page.wait("the applied rows", lambda: "Applied 1 setting" in page.driver.find_element(By.ID, "profile-state").text)
        check("done" in page.driver.find_element(By.CSS_SELECTOR, "#profile-diff table.diff tbody tr").text,
              "the applied row's result")
        check(ctx.api_json(f"/api/items/{CACHE_RATIO}")["value"] == 30, "the profile was not applied")
        page.wait("the items read again", lambda: page.cell(CACHE_RATIO, "td.physical") == "ratio 38")
    page.no_console_errors(refused=[("/api/profile?dry_run=1", 422)])


def case_update(ctx):
    """A capsule checked (its report shown) and written with the bar reaching 100 %; a file that is no
    capsule refused at the check with Update left disabled."""
    check(ctx.romflash, "the update case needs --romflash")
    capsule = os.path.join(ctx.folder, "three-blocks.cap")
    ctx.stop()
    made = subprocess.run([ctx.romflash, "--state", ctx.state, "--json", "make-capsule", capsule,
                           "--changed-blocks", "3"], capture_output=True, text=True)
    check(made.returncode == 0, f"make-capsule: {made.stderr}")
    not_capsule = os.path.join(ctx.folder, "not-a-capsule.bin")
    with open(not_capsule, "wb") as f:
        f.write(b"\x00" * 4096)
    ctx.restart()
    page = ctx.page()
    page.wait("the firmware information", lambda: page.js("return document.querySelectorAll('#firmware-info dt').length") > 0)

    chooser = page.driver.find_element(By.ID, "capsule-file")
    chooser.send_keys(not_capsule)
    page.driver.find_element(By.ID, "capsule-check").click()
    page.wait("the check's answer", lambda: page.driver.find_elements(By.CSS_SELECTOR, "#capsule-report p.error"))
    report = page.driver.find_element(By.ID, "capsule-report").text
    check("0x80001000" in report and "The file format is not correct" in report and "What to do:" in report,
          f"the failed check's report: {report!r}")
    check(not page.driver.find_element(By.ID, "capsule-update").is_enabled(), "Update enabled after a failed check")

    chooser.send_keys(capsule)
    page.driver.find_element(By.ID, "capsule-check").click()
    page.wait("Update enabled", lambda: page.driver.find_element(By.ID, "capsule-update").is_enabled())
    report = page.driver.find_element(By.ID, "capsule-report").text
    check("The capsule fits this board." in report and "0x00000000" in report, f"the check's report: {report!r}")
    differ = page.js("""return [...document.querySelectorAll('#capsule-report table.differ tbody tr')]
        .map(r => [r.cells[0].textContent, Number(r.cells[1].textContent)]);""")
    check(differ and all(n > 0 for _, n in differ), f"the regions that differ: {differ}")
    page.driver.find_element(By.ID, "capsule-update").click()
    page.wait("the update's result", lambda: page.driver.find_element(By.ID, "update-result").text, seconds=120)
    result = page.driver.find_element(By.ID, "update-result").text
    check(result.startswith("Update finished"), f"the update's result: {result!r}")
    check(page.js("return document.getElementById('update-bar').value") == 100, "the bar did not reach 100 %")
    check(page.driver.find_element(By.ID, "update-percent").text == "100 %", "the percentage shown")
    regions = page.js("return [...document.querySelectorAll('#update-regions tbody tr')].map(r => r.dataset.region)")
    check(regions, "no region's progress was shown")
    check(not page.driver.find_element(By.ID, "capsule-update").is_enabled(), "Update still enabled after the update")
    page.no_console_errors()


CASES = {
    "items": case_items,
    "cache_ratio": case_cache_ratio,
    "fan_mode": case_fan_mode,
    "core_groups": case_core_groups,
    "refused_set": case_refused_set,
    "accessible": case_accessible,
    "sensor_chart": case_sensor_chart,
    "alarm": case_alarm,
    "profile": case_profile,
    "update": case_update,
}

# Cases whose server side is not there yet, with the reason; they are skipped, never passed.
PENDING = {}


class Context:
    def __init__(self, args, folder):
        self.tunectl = args.tunectl
        self.romflash = args.romflash
        self.folder = folder
        self.state = os.path.join(folder, "board.state")
        self.downloads = os.path.join(folder, "downloads")
        os.makedirs(self.downloads)
        self.server = None
        self.driver = None

    def restart(self, sensors=(), faults=()):
        if self.driver:
            # Away from the page first, so its stream's end is not taken for the next page's fault.
            self.driver.get("about:blank")
            self.driver.get_log("browser")
        self.stop()
        self.server = Server(self.tunectl, self.state, sensors, faults)

    def stop(self):
        if self.server:
            server, self.server = self.server, None
            code = server.stop()
            check(code == 0, f"serve exited with {code} on SIGINT")

    def page(self):
        if not self.server:
            self.restart()
        if not self.driver:
            self.driver = browser(self.downloads)
        page = Page(self.driver, self.server)
        page.open()
        return page

    def api_json(self, path):
        request = urllib.request.Request(self.server.base + path,
                                         headers={"Authorization": f"Bearer {self.server.token}"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.load(answer)

    def close(self):
        try:
            if self.driver:
                driver, self.driver = self.driver, None
                driver.quit()
        finally:
            self.stop()  # the server stops whatever became of the browser


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tunectl", required=True, help='the command that runs tunectl ("wine tunectl.exe")')
    parser.add_argument("--romflash", help="romflash, for the update's capsule")
    parser.add_argument("--keep", action="store_true", help="keep the test folder")
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    run = CASES[args.case]
    folder = tempfile.mkdtemp(prefix=f"web-console-{args.case}-")
    ctx = Context(args, folder)
    try:
        if args.case in PENDING:
            raise Skip(PENDING[args.case])
        run(ctx)
        ctx.close()
        print(f"{args.case}: passed")
        shutil.rmtree(folder, ignore_errors=True)
        return 0
    except Skip as e:
        ctx.close()
        print(f"{args.case}: skipped: {e}")
        return SKIP
    except Exception as e:  # a failed check, or the browser's own error (a click that cannot land)
        try:
            ctx.close()
        except Exception as stop_error:
            print(f"{args.case}: also: {stop_error}", file=sys.stderr)
        reason = str(e) if isinstance(e, Failure) else f"{type(e).__name__}: {str(e).splitlines()[0] if str(e) else ''}"
        if not isinstance(e, Failure):
            traceback.print_exc(limit=4)
        print(f"{args.case}: FAILED: {reason} (the test folder {folder} is kept)", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
