#!/usr/bin/env python3
"""lumora-results in a real browser: headless Chromium driven through its WebDriver, against result
databases this script fills with known runs (SQLite; PostgreSQL too when LUMORA_TEST_PG names a
cluster). The figures the pages show must equal the ones computed here from the same runs; links,
forms and CSV are followed as a user would; a serial holding <script> must show as text.

    browser_test.py --program LUMORA_RESULTS --db-tool LUMORA_DB [--screenshots DIR]

With --screenshots, each page is also saved as DIR/results-PAGE.png (1280 px wide, full height).
Exit: 0 all passed, 1 a check failed, 77 no browser (skipped).
"""
import argparse
import csv
import io
import math
import os
import random
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request
import uuid

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    webdriver = None

PROJECT_A = "Zasilacz ZX-5"
PROJECT_B = "Sterownik <b>&amp;</b>"
SCRIPT_SERIAL = "<script>x()</script>"
STATIONS = ["Linia-1 ST-1", "Linia-1 ST-2", "Linia-2 ST-3", "Linia-2 ST-4"]
PERIOD = "period=range&from=2026-03-01&to=2026-03-31"
FIRST, LAST = "2026-03-01", "2026-03-31"

STEPS = {  # (template, step): (title, numeric, min, max, unit)
    (1, 1): ("Napięcie zasilania", True, 4.75, 5.25, "V"),
    (1, 2): ("Prąd spoczynkowy", True, 10.0, 20.0, "mA"),
    (1, 3): ("Dioda LED", False, None, None, ""),
    (2, 1): ("Częstotliwość", True, 999.0, 1001.0, "Hz"),
    (2, 2): ("Próg zadziałania", True, 1.0, None, "V"),
}


def make_runs():
    """Runs of several stations over a week, retests included, fixed by the seed."""
    rng = random.Random(1214)
    runs = []
    for k in range(120):
        b = k % 4 == 3
        template = 2 if b else 1
        serial = ("STR-%02d" % (k // 5)) if b else ("ZX-%02d" % (k // 2))
        day = 2 + k // 24
        start = "2026-03-%02d %02d:%02d:00" % (day, 6 + (k % 24) // 2, (k % 2) * 30)
        ms = []
        for (t, no), (title, numeric, lo, hi, unit) in sorted(STEPS.items()):
            if t != template:
                continue
            if numeric:
                centre = (lo + hi) / 2 if hi is not None else lo + 0.4
                width = (hi - lo) if hi is not None else 0.8
                value = round(centre + (rng.random() - 0.5) * width * 1.15, 4)
                ok = (lo is None or value >= lo) and (hi is None or value <= hi)
                ms.append(dict(no=no, numeric=True, value=value, text=None, verdict="PASS" if ok else "FAIL", lo=lo, hi=hi))
            else:
                ok = rng.random() > 0.12
                ms.append(dict(no=no, numeric=False, value=None, text="Poprawny" if ok else "Błędny",
                               verdict="PASS" if ok else "FAIL", lo=None, hi=None))
        runs.append(dict(id=k + 1, template=template, serial=serial, station=STATIONS[(k * 3 + k // 7) % 4],
                         project=PROJECT_B if b else PROJECT_A, start=start,
                         passed=all(m["verdict"] == "PASS" for m in ms), ms=ms))
    runs.append(dict(id=121, template=1, serial=SCRIPT_SERIAL, station=STATIONS[0], project=PROJECT_A,
                     start="2026-03-04 12:00:00", passed=False,
                     ms=[dict(no=1, numeric=True, value=5.0, text=None, verdict="PASS", lo=4.75, hi=5.25),
                         dict(no=2, numeric=True, value=15.0, text=None, verdict="PASS", lo=10.0, hi=20.0),
                         dict(no=3, numeric=False, value=None, text="Błędny", verdict="FAIL", lo=None, hi=None)]))
    return runs


def q(value):
    if value is None:
        return "NULL"
    if isinstance(value, (int, float)):
        return repr(value)
    return "'" + str(value).replace("'", "''") + "'"


def seed_sql(runs):
    lines = ["INSERT INTO test_templates (test_template_id, documentation_number, circuit_board_name, device_name) "
             "VALUES (1, 'D1', 'ZX5', 'Zasilacz'), (2, 'D2', 'STR', 'Sterownik');"]
    for (t, no), (title, numeric, lo, hi, unit) in sorted(STEPS.items()):
        lines.append("INSERT INTO test_template_measurements (test_template_id, measurement_no, description, value_type, "
                     "value_float_min, value_float_max, unit) VALUES (%s, %s, %s, %s, %s, %s, %s);"
                     % (t, no, q(title), q("F" if numeric else "S"), q(lo), q(hi), q(unit)))
    for r in runs:
        lines.append("INSERT INTO tests (test_id, test_template_id, report_number, hardware_version, start_date, duration_in_sec, "
                     "result, run_id, station_name, project_name) VALUES (%s, %s, %s, 'A', %s, 40, %s, %s, %s, %s);"
                     % (r["id"], r["template"], q(r["serial"]), q(r["start"]), q("T" if r["passed"] else "F"),
                        q("run-%d" % r["id"]), q(r["station"]), q(r["project"])))
        for m in r["ms"]:
            lines.append("INSERT INTO test_measurements (test_id, measurement_no, value_type, value_float, value_string, "
                         "indicator_id, verdict, limit_min, limit_max) VALUES (%s, %s, %s, %s, %s, 'DMM-7', %s, %s, %s);"
                         % (r["id"], m["no"], q("F" if m["numeric"] else "S"), q(m["value"]), q(m["text"]), q(m["verdict"]),
                            q(m["lo"]), q(m["hi"])))
    return "\n".join(lines) + "\n"


# ---- the figures, computed here ----------------------------------------------------------------

def in_period(r):
    return FIRST <= r["start"][:10] <= LAST


def yields(runs, by):
    units = {}
    for r in runs:
        if not in_period(r):
            continue
        key = (r["station"] if by == "station" else None, r["project"], r["serial"])
        units.setdefault(key, []).append(r)
    out = {}
    for rs in units.values():
        rs.sort(key=lambda r: (r["start"], r["id"]))
        label = (lambda r: r["station"]) if by == "station" else (lambda r: r["project"])
        for r in rs:
            y = out.setdefault(label(r), [0, 0, 0, 0, 0])
            y[0] += 1
            y[1] += r["passed"]
        out[label(rs[0])][2] += 1
        out[label(rs[0])][3] += rs[0]["passed"]
        out[label(rs[-1])][4] += rs[-1]["passed"]
    return out


def pareto(runs, project):
    counts = {}
    for r in runs:
        if in_period(r) and r["project"] == project:
            for m in r["ms"]:
                if m["verdict"] == "FAIL":
                    counts[m["no"]] = counts.get(m["no"], 0) + 1
    return sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))


def capability(runs, project, step):
    values, lo, hi = [], None, None
    for r in runs:
        if in_period(r) and r["project"] == project:
            for m in r["ms"]:
                if m["no"] == step and m["numeric"]:
                    values.append(m["value"])
                    lo, hi = m["lo"], m["hi"]
    n = len(values)
    mean = sum(values) / n
    sigma = math.sqrt(sum((v - mean) ** 2 for v in values) / (n - 1))
    cp = (hi - lo) / (6 * sigma) if lo is not None and hi is not None else None
    sides = [x for x in ((hi - mean) / (3 * sigma) if hi is not None else None,
                         (mean - lo) / (3 * sigma) if lo is not None else None) if x is not None]
    outside = sum(1 for v in values if (lo is not None and v < lo) or (hi is not None and v > hi))
    return dict(n=n, mean=mean, sigma=sigma, cp=cp, cpk=min(sides), outside=outside)


# ---- the browser -------------------------------------------------------------------------------

class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAILED: " + what, flush=True)

    def equal(self, got, expected, what):
        self.check(got == expected, "%s: got %r, expected %r" % (what, got, expected))

    def near(self, got, expected, tolerance, what):
        try:
            ok = abs(float(got) - expected) <= tolerance
        except ValueError:
            ok = False
        self.check(ok, "%s: got %r, expected %r ± %g" % (what, got, expected, tolerance))


def table(driver, table_id):
    """The table as the browser shows it: rows of cell texts, and each cell's link."""
    found = driver.find_elements(By.ID, table_id)
    if not found:  # an empty table is said in words
        return [], [], []
    element = found[0]
    headers = [th.text for th in element.find_elements(By.CSS_SELECTOR, "thead th")]
    rows, links = [], []
    for tr in element.find_elements(By.CSS_SELECTOR, "tbody tr"):
        cells = tr.find_elements(By.TAG_NAME, "td")
        rows.append([c.text for c in cells])
        links.append([(c.find_elements(By.TAG_NAME, "a") or [None])[0] for c in cells])
    return headers, rows, links


def wait_for_new_page(driver, old):
    WebDriverWait(driver, 60).until(lambda d: d.find_element(By.TAG_NAME, "html") != old)


def click(driver, element):
    old = driver.find_element(By.TAG_NAME, "html")
    element.click()
    wait_for_new_page(driver, old)


def csv_of(url):
    with urllib.request.urlopen(url, timeout=60) as answer:
        return list(csv.reader(io.StringIO(answer.read().decode("utf-8-sig"))))


def shoot(driver, folder, name):
    if not folder:
        return
    height = driver.execute_script("return document.documentElement.scrollHeight")
    driver.set_window_size(1280, max(600, min(height + 40, 4000)))
    driver.save_screenshot(os.path.join(folder, "results-%s.png" % name))
    driver.set_window_size(1280, 900)


def run_checks(driver, base, runs, c, screenshots):
    enc = urllib.parse.quote

    # Overview: the yields per project and per station.
    driver.get(base + "/overview?" + PERIOD)
    for table_id, by in (("projects", "project"), ("stations", "station")):
        expected = yields(runs, by)
        _, rows, _ = table(driver, table_id)
        c.equal(sorted(r[0] for r in rows), sorted(expected), table_id + " rows")
        for row in rows:
            e = expected.get(row[0])
            if not e:
                continue
            c.equal([int(row[1]), int(row[2]), int(row[3])], e[:3], "%s %s runs/passed/units" % (table_id, row[0]))
            c.near(row[4], 100.0 * e[3] / e[2], 0.006, "%s %s first-pass yield" % (table_id, row[0]))
            c.near(row[5], 100.0 * e[4] / e[2], 0.006, "%s %s final yield" % (table_id, row[0]))
    # Its CSV equals the table.
    for table_id in ("projects", "stations", "trend"):
        headers, rows, _ = table(driver, table_id)
        link = driver.find_element(By.ID, table_id).find_element(By.XPATH, "../p[@class='csv']/a").get_attribute("href")
        c.equal(csv_of(link), [headers] + rows, table_id + " CSV")
    c.check(driver.find_elements(By.CSS_SELECTOR, "svg.chart"), "the overview draws its trend")
    shoot(driver, screenshots, "overview")

    # Failure Pareto: order and counts; a click lists the failed runs.
    for project in (PROJECT_A, PROJECT_B):
        expected = pareto(runs, project)
        driver.get(base + "/pareto?project=%s&%s" % (enc(project), PERIOD))
        c.equal(driver.find_element(By.TAG_NAME, "h1").text, "Failure Pareto: " + project, "Pareto heading")
        _, rows, links = table(driver, "pareto")
        c.equal([(int(r[0]), int(r[4])) for r in rows], expected, "Pareto of " + project)
        if project == PROJECT_A:
            shoot(driver, screenshots, "pareto")
        step = int(rows[0][0])
        click(driver, links[0][4])
        failed = sorted(r["id"] for r in runs if in_period(r) and r["project"] == project
                        and any(m["no"] == step and m["verdict"] == "FAIL" for m in r["ms"]))
        _, rows, _ = table(driver, "runs")
        c.equal(sorted(int(r[0]) for r in rows), failed, "the runs behind the Pareto's first bar of " + project)

    # Measurement capability.
    for project, step in ((PROJECT_A, 1), (PROJECT_A, 2), (PROJECT_B, 1), (PROJECT_B, 2)):
        e = capability(runs, project, step)
        driver.get(base + "/measurement?project=%s&step=%d&%s" % (enc(project), step, PERIOD))
        _, rows, _ = table(driver, "statistics")
        f = {r[0]: r[1] for r in rows}
        what = "%s step %d" % (project, step)
        c.equal(int(f["Count"]), e["n"], what + " count")
        c.near(f["Mean"], e["mean"], abs(e["mean"]) * 1e-5, what + " mean")
        c.near(f["Standard deviation"], e["sigma"], e["sigma"] * 1e-5, what + " σ")
        if e["cp"] is None:
            c.equal(f["Cp"], "—", what + " Cp")
        else:
            c.near(f["Cp"], e["cp"], 0.0006, what + " Cp")
        c.near(f["Cpk"], e["cpk"], 0.0006, what + " Cpk")
        c.equal(int(f["Outside the limits"]), e["outside"], what + " outside the limits")
        if (project, step) == (PROJECT_A, 1):
            shoot(driver, screenshots, "measurement")

    # Runs: the filter form, as a user fills it.
    driver.get(base + "/runs?" + PERIOD)
    form = driver.find_element(By.CSS_SELECTOR, "form.filter")
    form.find_element(By.NAME, "station").send_keys(STATIONS[2])
    Select(form.find_element(By.NAME, "verdict")).select_by_value("fail")
    click(driver, form.find_element(By.CSS_SELECTOR, "button[type=submit]"))
    # The form's period is the one it showed: the range.
    expected = sorted(r["id"] for r in runs if in_period(r) and r["station"] == STATIONS[2] and not r["passed"])
    _, rows, _ = table(driver, "runs")
    c.equal(sorted(int(r[0]) for r in rows), expected, "runs of %s that failed" % STATIONS[2])
    shoot(driver, screenshots, "runs")
    headers, rows, _ = table(driver, "runs")
    link = driver.find_element(By.XPATH, "//table[@id='runs']/../p[@class='csv']/a").get_attribute("href")
    c.equal(csv_of(link), [headers] + rows, "runs CSV")

    # A serial typed as markup is text, in the list and on the run's page; no script runs.
    driver.get(base + "/runs?serial=%s&%s" % (enc("<script"), PERIOD))
    _, rows, links = table(driver, "runs")
    c.equal([r[2] for r in rows], [SCRIPT_SERIAL], "the serial with <script> in the list")
    click(driver, links[0][0])
    try:
        driver.switch_to.alert
        c.check(False, "a script of the database ran")
    except NoAlertPresentException:
        c.check(True, "")
    c.equal(driver.find_element(By.TAG_NAME, "h1").text, "Run 121: " + SCRIPT_SERIAL, "the run's heading")
    _, rows, _ = table(driver, "measurements")
    c.equal([(r[0], r[1], r[6], r[7]) for r in rows],
            [("1", "Napięcie zasilania", "PASS", "DMM-7"), ("2", "Prąd spoczynkowy", "PASS", "DMM-7"),
             ("3", "Dioda LED", "FAIL", "DMM-7")], "the run's measurements")
    c.equal(len(driver.find_elements(By.TAG_NAME, "script")), 0, "script elements on the run's page")
    shoot(driver, screenshots, "run")


def seed(backend, workdir, db_tool, runs):
    sql = seed_sql(runs)
    if backend == "sqlite":
        path = os.path.join(workdir, "results.db")
        url = "sqlite:" + path
        subprocess.run([db_tool, "init", url, "--language", "en"], check=True, capture_output=True, cwd=workdir)
        with sqlite3.connect(path) as db:
            db.executescript(sql)
        return url, None
    cluster = os.environ["LUMORA_TEST_PG"]
    name = "results_browser_" + uuid.uuid4().hex[:10]
    libpq = cluster
    subprocess.run(["psql", libpq, "-q", "-v", "ON_ERROR_STOP=1", "-c", "CREATE DATABASE " + name], check=True, capture_output=True)
    url = re.sub(r"(postgresql://[^/]*/)[^?]*", r"\g<1>" + name, cluster)
    subprocess.run([db_tool, "init", url, "--language", "en"], check=True, capture_output=True, cwd=workdir)
    subprocess.run(["psql", url, "-q", "-v", "ON_ERROR_STOP=1", "-f", "-"], input=sql.encode(), check=True, capture_output=True)
    return url, lambda: subprocess.run(["psql", libpq, "-q", "-c", "DROP DATABASE %s WITH (FORCE)" % name], capture_output=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--db-tool", required=True)
    parser.add_argument("--screenshots")
    args = parser.parse_args()
    chromium, chromedriver = shutil.which("chromium"), shutil.which("chromedriver")
    if webdriver is None or not chromium or not chromedriver:
        print("browser_test: skipped: no chromium, chromedriver or python3-selenium (scripts/setup installs them)")
        return 77
    backends = ["sqlite"] + (["postgresql"] if os.environ.get("LUMORA_TEST_PG") else [])
    runs = make_runs()
    c = Checks()
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu", "--window-size=1280,900",
                 "--lang=en-US", "--force-device-scale-factor=1"):
        options.add_argument(flag)
    for backend in backends:
        with tempfile.TemporaryDirectory() as workdir:
            os.environ["LUMORA_CONFIG_DIR"] = workdir
            url, drop = seed(backend, workdir, args.db_tool, runs)
            server = subprocess.Popen([args.program, "serve", "--db", url, "--listen", "0", "--language", "en"],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, cwd=workdir)
            driver = None
            try:
                line = server.stdout.readline()
                match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
                if not match:
                    c.check(False, "%s: lumora-results did not start: %s %s" % (backend, line, server.stderr.read()))
                    continue
                driver = webdriver.Chrome(service=Service(chromedriver), options=options)
                before = c.failed
                run_checks(driver, "http://127.0.0.1:" + match.group(1), runs, c,
                           args.screenshots if backend == "sqlite" else None)
                print("%s: %s" % (backend, "ok" if c.failed == before else "%d failed" % (c.failed - before)), flush=True)
            finally:
                if driver:
                    driver.quit()
                server.terminate()
                server.wait(60)
                if drop:
                    drop()
    print("%d passed, %d failed" % (c.passed, c.failed))
    return 0 if c.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
