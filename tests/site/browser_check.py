#!/usr/bin/env python3
"""The web page in a real browser: Debian's Chromium, headless, driven with
Selenium through chromium-driver, against the site served on 127.0.0.1.

    browser_check.py BASE SITE REQUEST_LOG KX5 LISTING_2008 SHOTS

BASE is the served site's address (http://127.0.0.1:PORT/), SITE the folder
it serves, REQUEST_LOG the server's log of every request, KX5 the console
host of 2005 (its boxes are what the page must show), LISTING_2008 the
editors' listing of the 2008 edition's texts, SHOTS the folder for the
screenshots. Prints one line per check; exits 1 when any fails.
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

BASE, SITE, REQUEST_LOG, KX5, LISTING_2008, SHOTS = sys.argv[1:7]
PAGE = urllib.parse.urljoin(BASE, "tavra.htm")
failures = []


def check(what, passed, detail=""):
    print(("ok     " if passed else "FAILED ") + what + ("" if passed else ": " + str(detail)))
    if not passed:
        failures.append(what)


def browser(javascript=True):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="kx_chromium_")
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile,
                 "--lang=cs", "--window-size=1280,800"):
        options.add_argument(flag)
    # Chromium will not start as root without it; a user never needs it.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if not javascript:
        options.add_experimental_option(
            "prefs", {"profile.managed_default_content_settings.javascript": 2})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or
                                              "/usr/bin/chromedriver"), options=options)
    driver.profile_folder = profile
    return driver


def close(driver):
    driver.quit()
    shutil.rmtree(driver.profile_folder, ignore_errors=True)


def viewport(driver, width, height, phone=False):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": phone})


def load(driver, address, texts=True):
    driver.get(address)
    deadline = time.time() + 20
    while time.time() < deadline:
        ready = driver.execute_script(
            "return document.readyState === 'complete' && (!arguments[0] ||"
            " !!document.querySelector('#hesla[data-hotovo]'))", texts)
        if ready:
            return
        time.sleep(0.05)
    raise RuntimeError("the page did not finish loading: " + address)


def requested_addresses(driver):
    addresses = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") == "Network.requestWillBeSent":
            addresses.append(message["params"]["request"]["url"])
    return addresses


def console_errors(driver):
    return [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


def fetch(address):
    with urllib.request.urlopen(address, timeout=10) as response:
        return response.status, response.read()


def kx5_boxes(date):
    """The boxes of a run of the console host for DATE, in an empty folder."""
    folder = tempfile.mkdtemp(prefix="kx5_")
    try:
        output = subprocess.run([KX5, date], cwd=folder, stdin=subprocess.DEVNULL,
                                capture_output=True, check=True).stdout.decode("utf-8")
    finally:
        shutil.rmtree(folder)
    return re.findall(r"^--- (.*) ---\n(.*)\n\[OK: Enter\]$", output, re.M)


def listing_texts(path, day_month):
    lines = open(path, encoding="utf-8").read().split("\n")
    at = lines.index(day_month)
    return lines[at + 1].removeprefix("SZ "), lines[at + 2].removeprefix("NZ ")


def page_boxes(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#hesla .okenko')).map(b =>"
        " [b.querySelector('h3').textContent, b.querySelector('p').textContent])")


def notice(driver):
    return driver.execute_script(
        "var n = document.querySelector('#hesla .oznameni'); return n ? n.textContent : null")


# Every text on the page against what lies behind it: WCAG 2.1 AA contrast
# (4.5:1, 3:1 for large text), the background found through transparent
# ancestors.
CONTRAST = r"""
function channel(c) { c /= 255; return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4); }
function rgba(text) { var m = text.match(/[\d.]+/g).map(Number); return m.length === 3 ? m.concat(1) : m; }
function luminance(c) { return 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]); }
function background(el) {
  for (; el; el = el.parentElement) {
    var c = rgba(getComputedStyle(el).backgroundColor);
    if (c[3] > 0) return c;
  }
  return [255, 255, 255, 1];
}
var bad = [];
document.querySelectorAll('body *').forEach(function (el) {
  var own = Array.from(el.childNodes).some(n => n.nodeType === 3 && n.textContent.trim());
  if (!own || !el.getClientRects().length) return;
  var style = getComputedStyle(el);
  var fg = luminance(rgba(style.color)), bg = luminance(background(el));
  var ratio = (Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05);
  var size = parseFloat(style.fontSize), bold = +style.fontWeight >= 700;
  var large = size >= 24 || (bold && size >= 18.66);
  if (ratio < (large ? 3 : 4.5)) bad.push(el.tagName + ' "' + el.textContent.trim().slice(0, 40) + '" ' + ratio.toFixed(2));
});
return bad;
"""

STRUCTURE = r"""
var levels = Array.from(document.querySelectorAll('h1,h2,h3,h4,h5,h6')).map(h => +h.tagName[1]);
var skips = levels.filter((l, i) => i > 0 && l > levels[i - 1] + 1);
return {
  h1: document.querySelectorAll('h1').length,
  first: levels[0],
  skips: skips.length,
  noAlt: Array.from(document.images).filter(i => !i.alt.trim()).length,
  lang: document.documentElement.lang,
  charset: document.characterSet,
  cookies: document.cookie,
  wide: document.documentElement.scrollWidth - window.innerWidth,
};
"""


def main():
    port_host = urllib.parse.urlsplit(BASE).netloc
    driver = browser()
    try:
        # The address the program opens: the download section is in view as
        # the page loads, and stays there when the day's texts come in.
        viewport(driver, 1280, 800)
        driver.get(PAGE + "#download")
        in_view = "var r = document.getElementById('download').getBoundingClientRect();" \
                  " return [r.top, window.innerHeight];"
        top, height = driver.execute_script(in_view)
        check("at #download the download section is in the viewport as the page loads",
              0 <= top < height / 2, (top, height))
        load(driver, PAGE + "#download")
        top, height = driver.execute_script(in_view)
        check("... and still once the day's texts are shown", 0 <= top < height / 2, (top, height))

        facts = driver.execute_script(STRUCTURE)
        check("lang is cs and the charset UTF-8", (facts["lang"], facts["charset"]) == ("cs", "UTF-8"),
              facts)
        check("one h1 first, no heading level skipped",
              facts["h1"] == 1 and facts["first"] == 1 and facts["skips"] == 0, facts)
        check("every image has an alt text", facts["noAlt"] == 0, facts)
        check("no cookies", facts["cookies"] == "", facts["cookies"])
        bad = driver.execute_script(CONTRAST)
        check("every text meets WCAG AA contrast at 1280 px", not bad, bad)

        # Every link and every resource answers 200; a fragment names an
        # element of the page.
        links = driver.execute_script(
            "return Array.from(document.querySelectorAll('a[href], link[href], script[src], img[src]'))"
            ".map(e => e.getAttribute('href') || e.getAttribute('src'))")
        ids = set(driver.execute_script(
            "return Array.from(document.querySelectorAll('[id]')).map(e => e.id)"))
        bad_links = []
        for link in sorted(set(links)):
            if link.startswith("data:"):
                continue
            if link.startswith("#"):
                if link[1:] not in ids:
                    bad_links.append(link + " (no such element)")
                continue
            address = urllib.parse.urljoin(PAGE, link)
            if urllib.parse.urlsplit(address).netloc != port_host:
                bad_links.append(link + " (leaves the site)")
                continue
            status, _ = fetch(address)
            if status != 200:
                bad_links.append(f"{link} ({status})")
        check(f"every one of the {len(set(links))} links answers 200", not bad_links, bad_links)

        # Each installer's bytes against the page's table and SHA256SUMS.
        rows = driver.execute_script(
            "return Array.from(document.querySelectorAll('#download tbody tr')).map(r =>"
            " [r.dataset.rok, r.querySelector('a').getAttribute('href'),"
            "  r.querySelector('code.soucet').textContent, r.cells[6].textContent])")
        _, sums = fetch(urllib.parse.urljoin(PAGE, "SHA256SUMS"))
        listed = dict(reversed(line.split("  ", 1)) for line in sums.decode().splitlines())
        check("the table lists the editions newest first",
              [r[0] for r in rows] == sorted((r[0] for r in rows), reverse=True) and len(rows) == 2,
              [r[0] for r in rows])
        for year, href, shown, signed in rows:
            _, data = fetch(urllib.parse.urljoin(PAGE, href))
            digest = hashlib.sha256(data).hexdigest()
            check(f"{href}: its bytes hash to the SHA-256 of the page and of SHA256SUMS",
                  digest == shown == listed.get(href), (digest, shown, listed.get(href)))
        check("SHA256SUMS lists the installers and nothing else",
              sorted(listed) == sorted(r[1] for r in rows), sorted(listed))
        check("the signed edition names its signer, the other says it is not signed",
              sorted(r[3] for r in rows) == ["ano, Korvana test signing", "ne"], [r[3] for r in rows])

        # The day's texts: those of the program's boxes, caption for caption.
        expected = kx5_boxes("24.12.2005")[:2]
        load(driver, PAGE + "?datum=24.12.2005")
        shown = [tuple(b) for b in page_boxes(driver)]
        check("?datum=24.12.2005 shows exactly the two boxes of kx5 24.12.2005",
              len(expected) == 2 and shown == expected, (shown, expected))
        heading = driver.execute_script("return document.querySelector('#hesla h2').textContent")
        check("under a heading naming the day", heading == "Hesla na sobotu 24. prosince 2005",
              heading)
        load(driver, PAGE + "?datum=29.2.2008")
        old, new = listing_texts(LISTING_2008, "29.2.")
        shown = [tuple(b) for b in page_boxes(driver)]
        check("?datum=29.2.2008: the leap day of the second edition",
              shown == [("Tavra 29.2.2008 SZ", old), ("Tavra 29.2.2008 NZ", new)], shown)
        load(driver, PAGE + "?datum=31.12.2008")
        old, new = listing_texts(LISTING_2008, "31.12.")
        check("?datum=31.12.2008: the year's last day",
              [b[1] for b in page_boxes(driver)] == [old, new], page_boxes(driver))
        for date, wanted in (("1.1.2099", "Pro rok 2099 tu hesla nejsou"),
                             ("30.2.2005", "Den 30.2.2005 v kalendáři není."),
                             ("24.12.", "neumím přečíst")):
            load(driver, PAGE + "?datum=" + urllib.parse.quote(date))
            text = notice(driver)
            check(f"?datum={date}: the Czech notice", text is not None and wanted in text
                  and not page_boxes(driver), text)

        # The visitor's own day: captions without the year, as the program's
        # from the clock.
        load(driver, PAGE)
        today = driver.execute_script(
            "var d = new Date(); return [d.getDate(), d.getMonth() + 1, d.getFullYear()]")
        heading = driver.execute_script("return document.querySelector('#hesla h2').textContent")
        boxes = page_boxes(driver)
        if today[2] in (2005, 2008):
            right = [b[0] for b in boxes] == [f"Tavra {today[0]}.{today[1]}. SZ",
                                              f"Tavra {today[0]}.{today[1]}. NZ"]
        else:
            right = f"Pro rok {today[2]} tu hesla nejsou" in (notice(driver) or "")
        check("without ?datum, the local date", right and f" {today[0]}. " in heading,
              (heading, boxes, notice(driver)))

        # The screenshots, of the page's top, at a desktop's and a phone's size.
        for width, height, phone in ((1280, 800, False), (390, 844, True)):
            viewport(driver, width, height, phone)
            load(driver, PAGE + "?datum=24.12.2005")
            wide = driver.execute_script(STRUCTURE)["wide"]
            check(f"nothing wider than the window at {width} px", wide <= 0, wide)
            bad = driver.execute_script(CONTRAST)
            check(f"every text meets WCAG AA contrast at {width} px", not bad, bad)
            driver.save_screenshot(os.path.join(SHOTS, f"site-{width}.png"))
            driver.execute_script("document.getElementById('download').scrollIntoView()")
            driver.save_screenshot(os.path.join(SHOTS, f"site-{width}-download.png"))

        errors = console_errors(driver)
        check("the browser console shows no error", not errors, errors)
        # The browser's own pages (chrome://) load from inside it; anything
        # else must come from the site.
        outside = [a for a in requested_addresses(driver)
                   if urllib.parse.urlsplit(a).scheme not in ("data", "blob", "about", "chrome")
                   and not a.startswith(BASE)]
        check("the browser asked for nothing outside 127.0.0.1", not outside, outside)

        # With JavaScript off: the same page without the day's texts.
        with_script = driver.execute_script(
            "var b = document.body.cloneNode(true); b.querySelector('#hesla').remove();"
            " return b.innerHTML")
    finally:
        close(driver)

    driver = browser(javascript=False)
    try:
        viewport(driver, 390, 844, True)
        load(driver, PAGE, texts=False)
        facts = driver.execute_script("return [!!document.getElementById('hesla'),"
                                      " document.body.innerHTML]")
        check("with JavaScript off there is no texts section", not facts[0])
        check("... and the rest of the page is the same", facts[1] == with_script)
        check("... and it fits a phone's width", driver.execute_script(STRUCTURE)["wide"] <= 0)
        driver.save_screenshot(os.path.join(SHOTS, "site-390-no-script.png"))
        errors = console_errors(driver)
        check("... with no console error", not errors, errors)
    finally:
        close(driver)

    # The server saw only requests for itself.
    hosts = {line.split(" ")[2] for line in open(REQUEST_LOG, encoding="utf-8") if line.strip()}
    check("every request reached the server as 127.0.0.1", hosts == {port_host}, hosts)
    statuses = [line for line in open(REQUEST_LOG, encoding="utf-8")
                if line.split(" ")[-1].strip() not in ("200", "304")]
    check("the server answered every request with 200", not statuses, statuses)

    print(f"{len(failures)} check(s) failed" if failures else "all as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
