#!/usr/bin/env python3
"""The web page in a real browser: Debian's Chromium, headless, driven with
Selenium through chromium-driver, against the site served on 127.0.0.1.

    browser_check.py BASE SITE REQUEST_LOG KX5 LISTING_2008 SHOTS

BASE is the served site's address (http://127.0.0.1:PORT/), SITE the folder
it serves, REQUEST_LOG the server's log of every request, KX5 the console
host of 2005 (its boxes are what the page must show), LISTING_2008 the
editors' listing of the 2008 edition's texts, SHOTS the folder for the
screenshots and the printed page. Prints one line per check, and the
page's weight for one day's view; exits 1 when any check fails.

axe-core comes from tests/site/node_modules (the version that
package-lock.json pins), the glossary from site/glossary.txt; the PDF is
read with poppler's pdftotext and pdftoppm, and kx5 runs under faketime
for the dates that take their month or year from the clock.
"""
import base64
import datetime
import hashlib
import html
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
from selenium.webdriver.common.keys import Keys

BASE, SITE, REQUEST_LOG, KX5, LISTING_2008, SHOTS = sys.argv[1:7]
PAGE = urllib.parse.urljoin(BASE, "tavra.htm")
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
AXE = os.path.join(ROOT, "tests", "site", "node_modules", "axe-core", "axe.min.js")
GLOSSARY = os.path.join(ROOT, "site", "glossary.txt")
WIDTHS = ((1280, 800, False), (1024, 768, False), (768, 1024, False), (640, 960, True),
          (390, 844, True), (320, 640, True))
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


def scheme(driver, dark=False, media=""):
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "media": media,
        "features": [{"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})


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


def kx5_boxes(words, clock=None):
    """The boxes of a run of the console host with WORDS, in an empty
    folder, its clock at CLOCK (a datetime) when one is given."""
    folder = tempfile.mkdtemp(prefix="kx5_")
    command = [KX5] + words
    if clock:
        command = ["faketime", clock.strftime("%Y-%m-%d %H:%M:%S")] + command
    try:
        output = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL,
                                capture_output=True).stdout.decode("utf-8")
    finally:
        shutil.rmtree(folder)
    # Its input is /dev/null, where nobody waits at the keys: the boxes name none.
    return re.findall(r"^--- (.*) ---\n(.*)\n\n", output, re.M), output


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


def with_clock(driver, clock):
    """The page's clock at CLOCK (a datetime, local time) from the next load
    on; returns what undoes it."""
    at = int(time.mktime(clock.timetuple()) * 1000)
    script = ("(() => { const Real = Date, at = %d;"
              " class Fixed extends Real { constructor(...a) { super(...(a.length ? a : [at])); }"
              " static now() { return at; } } window.Date = Fixed; })();" % at)
    added = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})
    return lambda: driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                          {"identifier": added["identifier"]})


# Every text on the page against what lies behind it: WCAG 2.1 AA contrast
# (4.5:1, 3:1 for large text), the background found through transparent
# ancestors.
COLOURS = r"""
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
function contrast(a, b) {
  var x = luminance(a), y = luminance(b);
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
}
"""
CONTRAST = COLOURS + r"""
var bad = [];
document.querySelectorAll('body *').forEach(function (el) {
  var own = Array.from(el.childNodes).some(n => n.nodeType === 3 && n.textContent.trim());
  if (!own || !el.getClientRects().length) return;
  var style = getComputedStyle(el);
  var ratio = contrast(rgba(style.color), background(el));
  var size = parseFloat(style.fontSize), bold = +style.fontWeight >= 700;
  var large = size >= 24 || (bold && size >= 18.66);
  if (ratio < (large ? 3 : 4.5)) bad.push(el.tagName + ' "' + el.textContent.trim().slice(0, 40) + '" ' + ratio.toFixed(2));
});
return bad;
"""
# The focused element's ring: its width, and its contrast against what lies
# behind it (the ring is drawn outside the element, on its parent's ground).
FOCUS_RING = COLOURS + r"""
var el = document.activeElement;
if (!el || el === document.body) return null;
var style = getComputedStyle(el);
var width = style.outlineStyle === 'none' ? 0 : parseFloat(style.outlineWidth);
return {what: el.tagName + ' ' + (el.id || el.getAttribute('href') || '') + ' ' + el.textContent.trim().slice(0, 30),
        width: width, ratio: width ? contrast(rgba(style.outlineColor), background(el.parentElement)) : 0};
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
  scrollers: Array.from(document.querySelectorAll('body *')).filter(e => e.scrollWidth > e.clientWidth + 1
    && /auto|scroll/.test(getComputedStyle(e).overflowX)).map(e => e.tagName + '.' + e.className),
};
"""

# Each word of each command in a <pre> on one line, unless the word alone is
# wider than the line.
COMMAND_WORDS = r"""
var bad = [];
document.querySelectorAll('pre').forEach(function (pre) {
  if (!pre.getClientRects().length) return;
  // A word wider than the line's content box has to break; any other must not.
  var style = getComputedStyle(pre);
  var line = pre.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  var walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT), node;
  while ((node = walker.nextNode())) {
    var re = /\S+/g, m;
    while ((m = re.exec(node.textContent))) {
      var range = document.createRange();
      range.setStart(node, m.index);
      range.setEnd(node, m.index + m[0].length);
      var rects = Array.from(range.getClientRects());
      var tops = new Set(rects.map(r => Math.round(r.top)));
      var width = rects.reduce((sum, r) => sum + r.width, 0);
      if (tops.size > 1 && width < line) bad.push(m[0]);
    }
  }
});
return bad;
"""

# The room the texts section keeps against every day's pair of boxes of
# every year on the site: a copy of the section's box area, beside it, at
# its width, without its room, is filled with each day's boxes in turn.
ROOM = r"""
var done = arguments[arguments.length - 1], years = arguments[0];
var area = document.getElementById('hesla-obsah'), line = document.getElementById('hesla-den');
var room = parseFloat(getComputedStyle(area).minHeight), lineRoom = parseFloat(getComputedStyle(line).minHeight);
var copy = area.cloneNode(false);
copy.removeAttribute('id');
copy.style.minHeight = '0';
copy.style.position = 'absolute';
copy.style.visibility = 'hidden';
copy.style.width = area.clientWidth + 'px';
area.parentNode.appendChild(copy);
var worst = {height: 0, day: null};
var files = [];
years.forEach(y => { for (var m = 1; m <= 12; m++) files.push([y, m]); });
Promise.all(files.map(f => fetch('texty/' + f[0] + '-' + String(f[1]).padStart(2, '0') + '.json')
    .then(r => r.json()).then(days => [f, days]))).then(function (months) {
  months.forEach(function (entry) {
    entry[1].forEach(function (pair, i) {
      if (!pair[0] && !pair[1]) return;
      copy.innerHTML = '';
      pair.forEach(function (text, n) {
        var frame = document.createElement('div');
        frame.className = 'okenko';
        var h = document.createElement('h3'), p = document.createElement('p');
        h.textContent = 'Tavra ' + (i + 1) + '.' + entry[0][1] + '.' + entry[0][0] + (n ? ' NZ' : ' SZ');
        p.textContent = text;
        frame.appendChild(h);
        frame.appendChild(p);
        copy.appendChild(frame);
      });
      if (copy.offsetHeight > worst.height) worst = {height: copy.offsetHeight, day: (i + 1) + '.' + entry[0][1] + '.' + entry[0][0]};
    });
  });
  // The longest date line there can be, in the date line's own place.
  var saved = line.textContent;
  line.textContent = 'Čtvrtek 30. listopadu 65535';
  var lineHeight = line.offsetHeight;
  line.textContent = saved;
  copy.remove();
  done({room: room, worst: worst, lineRoom: lineRoom, lineHeight: lineHeight});
}).catch(e => done({error: String(e)}));
"""

# The layout shifts since the page began to load, as the browser counts them.
SHIFTS = r"""
var done = arguments[arguments.length - 1], total = 0;
new PerformanceObserver(function (list) {
  list.getEntries().forEach(e => { if (!e.hadRecentInput) total += e.value; });
}).observe({type: 'layout-shift', buffered: true});
setTimeout(() => done(total), 300);
"""

# What one view of the page loaded, from the browser's own count.
WEIGHT = r"""
var entries = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'));
return entries.map(e => [e.name, e.initiatorType, e.decodedBodySize, e.encodedBodySize]);
"""


def axe_violations(driver):
    driver.execute_script(open(AXE, encoding="utf-8").read())
    result = driver.execute_async_script(
        "var done = arguments[arguments.length - 1];"
        "axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a',"
        " 'wcag21aa', 'best-practice']}, resultTypes: ['violations']})"
        ".then(r => done(r.violations.map(v => v.id + ' (' + v.impact + '): ' +"
        " v.nodes.map(n => n.target.join(' ')).join(', '))), e => done(['axe: ' + e]));")
    return result


# A Czech stem's last consonant as it changes before an ending (instalačka:
# v instalačce; dialog: v dialozích; kniha: v knize; ořech: ořeši), and a
# final pair of consonants with the e that comes between them (okno: oken).
CHANGES = {"k": "[kcč]", "g": "[gzž]", "h": "[hzž]", "r": "[rř]", "d": "[dď]", "t": "[tť]",
           "n": "[nň]"}


def stem_pattern(stem):
    """A word's stem, followed by any ending: as it is, with its last
    consonant changed, or with an e between its last two consonants."""
    lower = stem.lower()
    forms = [re.escape(stem)]
    if lower.endswith("ch"):
        forms.append(re.escape(stem[:-2]) + "š")
    elif lower[-1:] in CHANGES:
        forms.append(re.escape(stem[:-1]) + CHANGES[lower[-1]])
    if len(lower) > 2 and all(c not in "aeiouyáéíóúůýěr" for c in lower[-2:]):
        forms.append(re.escape(stem[:-1]) + "[eě]" + re.escape(stem[-1]))
    return "(?:" + "|".join(forms) + r")\w*"


def wording_pattern(wording):
    """A wording: its words whole, any case; a word ending in * any word
    that is a form of its stem."""
    words = [stem_pattern(word[:-1]) if word.endswith("*") else re.escape(word)
             for word in wording.split()]
    return re.compile(r"(?<!\w)" + r"\s+".join(words) + r"(?!\w)", re.I)


# The matcher against the forms it must and must not take.
WORDING_CASES = (
    ("instalačk*", "v instalačce", True), ("instalačk*", "instalačky", True),
    ("dialog*", "v dialozích", True), ("dialog*", "dialogové okno", True),
    ("okn* programu", "v oknech programu", True), ("okn* programu", "oken programu", True),
    ("klepn*", "po klepnutí", True), ("píšou", "dny se píšou", True),
    ("nejde přečíst", "datum, které nejde\npřečíst", True),
    ("okn* programu", "okénko programu", False), ("text* dne", "textový soubor dne", False),
    ("dialog*", "diagram", False), ("píšou", "píší", False), ("klepn*", "kliknete", False),
)


def glossary():
    """The glossary's terms: [(term pattern, [(wording, pattern)...])]."""
    pattern = wording_pattern

    terms = []
    for line in open(GLOSSARY, encoding="utf-8"):
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("  ne: "):
            wording = line[6:].strip()
            terms[-1][2].append((wording, pattern(wording)))
        else:
            term = line.split(":", 1)[0].strip()
            terms.append((term, pattern(term), []))
    return [(term, used, banned) for term, used, banned in terms]


def matcher_checks():
    wrong = [(wording, text) for wording, text, caught in WORDING_CASES
             if bool(wording_pattern(wording).search(text)) != caught]
    check("the glossary's matcher takes the Czech forms of a word, and no other word", not wrong, wrong)


# A one-letter preposition, then a space a line may break at: the letter
# would end a line.
LONE_LETTER = re.compile(r"(?<![\w.])([kKsSvVzZoOuU])[ \t\r\n]+(?=\S)")


def lone_letters(text):
    return [text[max(0, m.start() - 20):m.end() + 12].replace("\n", " ")
            for m in LONE_LETTER.finditer(text)]


# The page's text as it is laid out, without its commands and code, and
# without the program's boxes, whose texts are the program's own.
PAGE_TEXT = r"""
var b = document.body.cloneNode(true);
b.querySelectorAll('code, pre, kbd, script, .okenko').forEach(e => e.remove());
return b.textContent;
"""


def glossary_check(what, text, must_use):
    terms = glossary()
    found = [f"„{m.group(0)}“ (for {term})" for term, _, banned in terms
             for wording, rule in banned for m in rule.finditer(text)]
    check(f"{what} keeps to the glossary: no wording it rules out", not found, found)
    if must_use:
        unused = [term for term, rule, _ in terms if not rule.search(text)]
        check(f"{what} uses every term of the glossary", not unused, unused)


def man_text():
    """The Czech manual page as a reader sees it: its text without the
    roff requests, fonts and escapes."""
    lines = []
    for line in open(os.path.join(ROOT, "man", "kx.cs.1.in"), encoding="utf-8"):
        if line.startswith(".\\\""):
            continue
        line = re.sub(r"^\.(?:B|I|BR|RB|IR|RI|BI)\s+", "", line)
        if line.startswith("."):
            line = re.sub(r"^\.\S+\s*", "", line) if line[:3] in (".SH", ".TH") else ""
        line = re.sub(r"\\f[BIPR]|\\\(B[qo]|\\\(lq|\\\(en|\\&|\\c|\\e|\\", " ", line)
        lines.append(line.replace('"', ""))
    return "".join(lines)


def installer_texts():
    """What a user reads of the installer: the quoted Czech strings of
    korvana.nsi, and the sample diary (Windows-1250)."""
    strings = []
    for line in open(os.path.join(ROOT, "installer", "korvana.nsi"), encoding="utf-8"):
        if line.lstrip().startswith(";"):
            continue
        strings += [re.sub(r"\$\{\w+\}|\$\w+", "", s) for s in re.findall(r'"([^"]*)"', line)]
    diary = open(os.path.join(ROOT, "installer", "DIAR.TXT"), "rb").read().decode("cp1250")
    return "\n".join(strings), diary


def pdf_words(pdf):
    """The words of a PDF with their boxes, page by page, as pdftotext
    lays them out: [(page width, page height, [(word, xmin, ymin, xmax, ymax)])]."""
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, check=True,
                         text=True).stdout
    pages = []
    for page in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', out, re.S):
        words = [(html.unescape(m.group(5)), float(m.group(1)), float(m.group(2)),
                  float(m.group(3)), float(m.group(4)))
                 for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)"'
                                      r' yMax="([\d.]+)">(.*?)</word>', page.group(3))]
        pages.append((float(page.group(1)), float(page.group(2)), words))
    return pages


# ?datum= in every form the program reads, against kx5 under the same
# clock: the typed text, the clock (None: the date names its year).
CLOCK_2005 = datetime.datetime(2005, 12, 24, 12, 0)
DATE_FORMS = (
    ("24.12.2005", None), ("24.12.05", None), ("24.12.", CLOCK_2005), ("24.12", CLOCK_2005),
    ("24", CLOCK_2005), ("24. 12. 2005", None), ("007.012.05", None),
    ("24.12.2005 Štědrý den", None), ("1,1", CLOCK_2005), ("1.1.255", CLOCK_2005),
    # Dates the calendar lacks: the place they fall on, or empty boxes.
    ("32.1.2005", None), ("0.4.2005", None), ("300.1.2005", None), ("33.0.2005", None),
    ("30.2.2005", None), ("31.4.2005", None), ("0.1.2005", None), ("32.12.2005", None),
    ("7.13.2005", None), ("1.0.2005", None),
    # A date after more "@" words than the program's list of arguments holds.
    ("@1 " * 140 + "24.12.2005", None),
)
# What the page refuses, with the Czech notice it gives instead, and what
# kx5 answers the same words with: its warning of an invalid date
# ("invalid"), its question whether to open the page for an edition of that
# year ("question"), or nothing checked (it takes "-5" for an option it does
# not know, which the Windows edition has not).
NO_EDITION = "tu nejsou: ročníky na této stránce mají hesla na roky 2005 a\u00a02008."
DIRECTION = "nelze přečíst: jsou v\u00a0něm skryté znaky, které řídí směr písma"
REFUSED = (
    ("1.1.0000", "Hesla na rok 2000 " + NO_EDITION, "question"),
    ("1.1.2000", "Hesla na rok 2000 " + NO_EDITION, "question"),
    ("1.1.99", "Hesla na rok 1999 " + NO_EDITION, "question"),
    ("1.1.95", "Hesla na rok 1995 " + NO_EDITION, "question"),
    ("1.1.100", "Hesla na rok 100 " + NO_EDITION, "question"),
    ("1.1.2001", "Hesla na rok 2001 " + NO_EDITION, "question"),
    ("1.1.65535", "Hesla na rok 65535 " + NO_EDITION, "question"),
    ("1.1.65536", "Datum „1.1.65536“ nelze přečíst.", "invalid"),
    ("24.12.67541", "Datum „24.12.67541“ nelze přečíst.", "invalid"),
    ("x", "Datum „x“ nelze přečíst.", "invalid"),
    ("-5", "Datum „-5“ nelze přečíst.", None),
    ("255.1.2005", "Datum „255.1.2005“ nelze přečíst.", "invalid"),
    ("9" * 5000, "Datum „" + "9" * 40 + "…“ nelze přečíst.", "invalid"),
    ("\u202e24.12.2005", "Datum „24.12.2005“ " + DIRECTION, "invalid"),
    ("a\x07\u2066b\u200fc", "Datum „abc“ " + DIRECTION, "invalid"),
)
# A year no edition here holds: the notice names the newest edition, links
# to it, and offers the nearest day with texts, whose link shows them.
NEAREST = (("1.1.2027", "1.1.2008"), ("1.1.99", "1.1.2005"), ("29.2.2004", "28.2.2005"),
           ("31.12.2006", "31.12.2005"), ("15.6.2007", "15.6.2008"))

# The empty room under the notice: from the notice's foot to the section's.
ROOM_UNDER = r"""
var area = document.getElementById('hesla-obsah'), last = area.lastElementChild;
return [area.getBoundingClientRect().bottom - last.getBoundingClientRect().bottom,
        parseFloat(getComputedStyle(last).lineHeight)];
"""


def date_checks(driver):
    for typed, clock in DATE_FORMS:
        expected, _ = kx5_boxes(typed.split(), clock)
        undo = with_clock(driver, clock) if clock else None
        try:
            load(driver, PAGE + "?datum=" + urllib.parse.quote(typed))
        finally:
            if undo:
                undo()
        shown = [tuple(b) for b in page_boxes(driver)]
        kept = driver.execute_script("return document.getElementById('datum').value")
        named = typed if len(typed) <= 40 else typed[:20] + "…" + typed[-20:]
        check(f"?datum={named}: the boxes of kx5 {named}" + (" on 24.12.2005" if clock else ""),
              len(expected) == 2 and shown == expected and kept == typed, (shown, expected, kept))
        said = lone_letters(notice(driver) or "")
        check(f"?datum={typed}: no line of its notice can end in a one-letter preposition", not said, said)
    # Another year's own forms, with the clock in 2008.
    clock = datetime.datetime(2008, 2, 29, 9, 0)
    old, new = listing_texts(LISTING_2008, "29.2.")
    for typed in ("29", "29.2.", "29.2.08", "29.2.2008"):
        undo = with_clock(driver, clock)
        try:
            load(driver, PAGE + "?datum=" + urllib.parse.quote(typed))
        finally:
            undo()
        shown = [tuple(b) for b in page_boxes(driver)]
        check(f"?datum={typed} on 29.2.2008: the leap day of the 2008 edition",
              shown == [("Tavra 29.2.2008 SZ", old), ("Tavra 29.2.2008 NZ", new)], shown)
    load(driver, PAGE + "?datum=31.12.2008")
    old, new = listing_texts(LISTING_2008, "31.12.")
    check("?datum=31.12.2008: the year's last day",
          [b[1] for b in page_boxes(driver)] == [old, new], page_boxes(driver))
    for width, height in ((1280, 800), (390, 844)):
        viewport(driver, width, height, width < 641)
        for typed, wanted, answer in REFUSED:
            load(driver, PAGE + "?datum=" + urllib.parse.quote(typed))
            text = notice(driver)
            under, line = driver.execute_script(ROOM_UNDER)
            check(f"{width} px, ?datum={typed[:24]!r}: no more than a line of room kept under the"
                  f" notice ({under:.0f} px)", under <= line + 0.5, (under, line))
            if width != 1280:
                continue
            kept = driver.execute_script("return document.getElementById('datum').value")
            right = text is not None and wanted in text and not page_boxes(driver) and kept == typed
            if answer and len(typed) < 300:
                boxes, output = kx5_boxes([typed], CLOCK_2005)
                if answer == "invalid":
                    right = right and len(boxes) == 1 and boxes[0][1].startswith("Neplatný parametr:")
                else:
                    right = right and "Tato verze programu obsahuje pouze texty pro rok 2005." in output
            check(f"?datum={typed[:24]!r}: the Czech notice, the field as typed"
                  + (f", where kx5 answers with its {answer}" if answer else ""), right,
                  (text, kept[:50] if kept else kept))
            check(f"?datum={typed[:24]!r}: no line of the notice can end in a one-letter preposition",
                  not lone_letters(text or ""), lone_letters(text or ""))
    viewport(driver, 1280, 800)
    for typed, nearest in NEAREST:
        load(driver, PAGE + "?datum=" + urllib.parse.quote(typed))
        links = driver.execute_script(
            "return Array.from(document.querySelectorAll('#hesla .oznameni a'))"
            ".map(a => [a.getAttribute('href'), a.textContent])")
        newest = [t for h, t in links if h == "#download"]
        offered = [h for h, t in links if h.startswith("?datum=")]
        right = newest == ["ročník\u00a02008"] and offered == ["?datum=" + nearest + "#hesla"]
        if right:
            driver.find_element("css selector", "#hesla .oznameni a[href^='?datum=']").click()
            load(driver, driver.current_url)
            d, m, y = nearest.split(".")
            right = [b[0] for b in page_boxes(driver)] == [f"Tavra {d}.{m}.{y} SZ", f"Tavra {d}.{m}.{y} NZ"]
        check(f"?datum={typed}: the notice links the newest edition and offers {nearest}, whose"
              " link shows its texts", right, (links, page_boxes(driver)))
    load(driver, PAGE + "?datum=")
    today = driver.execute_script("var d = new Date(); return d.getDate() + '.' + (d.getMonth() + 1) + '.'")
    check("?datum= with nothing in it: the visitor's own day, as the program with no date",
          notice(driver) is not None or [b[0] for b in page_boxes(driver)] ==
          [f"Tavra {today} SZ", f"Tavra {today} NZ"], page_boxes(driver))

# Each "SHA-256" of the page's text that a line could break at its hyphen.
SPLIT_NAMES = r"""
var bad = [], walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), node;
while ((node = walker.nextNode())) {
  if (!node.textContent.includes('SHA-256') || node.parentElement.closest('code, pre, script')) continue;
  if (!/nowrap|pre/.test(getComputedStyle(node.parentElement).whiteSpace)) bad.push(node.textContent.trim().slice(0, 40));
}
return bad;
"""

# The first screen's ways to the newest edition's download: links that say
# "Stáhnout" with its year, to the download section or to the installer,
# wholly in the viewport.
FIRST_SCREEN = r"""
var year = arguments[0];
return Array.from(document.querySelectorAll('a[href]')).filter(function (a) {
  var r = a.getBoundingClientRect(), href = a.getAttribute('href');
  return a.getClientRects().length && r.top >= 0 && r.bottom <= window.innerHeight &&
    /Stáhnout/.test(a.textContent) && a.textContent.includes(year) &&
    (href === '#download' || href.endsWith('.exe'));
}).map(a => a.textContent.trim());
"""


def page_fault_checks(driver, newest):
    """What a visitor meets first: the way to the download in the first
    screen, the form that lands at its result, no sideways scrolling at any
    width, one version an edition, and text that breaks only where it may."""
    for width, height in ((1280, 800), (390, 844)):
        viewport(driver, width, height, width < 641)
        load(driver, PAGE)
        found = driver.execute_script(FIRST_SCREEN, newest)
        check(f"{width}×{height}: the newest edition's download is in the first screen", found, found)
        driver.execute_script("var f = document.getElementById('datum'); f.value = '24.12.05';"
                              " f.form.querySelector('button').click()")
        deadline = time.time() + 10
        while "datum=" not in driver.current_url and time.time() < deadline:
            time.sleep(0.05)
        load(driver, driver.current_url)
        top, shown = driver.execute_script(
            "return [document.getElementById('hesla').getBoundingClientRect().top, window.innerHeight]")
        check(f"{width}×{height}: the form lands at its result (#hesla in view)",
              urllib.parse.urlsplit(driver.current_url).fragment == "hesla" and -1 <= top < shown / 2 and
              len(page_boxes(driver)) == 2, (driver.current_url, top, page_boxes(driver)))
    # A notice in place of the texts, with the page's files coming in late:
    # nothing moves when it is shown.
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 300, "downloadThroughput": -1, "uploadThroughput": -1})
    for typed in ("1.1.2027", "x"):
        load(driver, PAGE + "?datum=" + typed + "#hesla")
        shift = driver.execute_async_script(SHIFTS)
        check(f"?datum={typed}#hesla: nothing moved as the notice came in (CLS {shift:.4f})", shift == 0, shift)
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    viewport(driver, 1280, 800)
    load(driver, PAGE + "?datum=24.12.2005")
    wide = []
    for width in range(320, 1921, 8):
        viewport(driver, width, 900, width < 641)
        over = driver.execute_script("return document.documentElement.scrollWidth - window.innerWidth")
        if over > 0:
            wide.append((width, over))
    check("no sideways scrolling at any width from 320 to 1920 px (every 8 px)", not wide, wide[:12])
    viewport(driver, 1280, 800)
    versions = driver.execute_script(
        "return Array.from(document.querySelectorAll('#download .udaje dt, #download td[data-nazev]'))"
        ".filter(e => e.textContent === 'Verze' || e.dataset.nazev === 'Verze')"
        ".map(e => (e.tagName === 'DT' ? e.nextElementSibling : e).textContent)")
    check("each edition shows one version, the product's",
          len(versions) == 2 and all(re.fullmatch(r"\d+(\.\d+)*", v) for v in versions), versions)
    text = driver.execute_script(PAGE_TEXT)
    check("no line of the page can end in a one-letter preposition", not lone_letters(text),
          lone_letters(text))
    apart = re.findall(r"(?:Windows|PowerShell\w*) [0-9][0-9.]*", text)
    check("Windows 7, PowerShell 4.0 and the like keep their number on their line", not apart, apart)
    split = driver.execute_script(SPLIT_NAMES)
    check("SHA-256 is never split at its hyphen", not split, split)


def layout_checks(driver, years):
    """At each width, light and dark: no sideways scrolling, contrast, the
    diary as cards on a phone, commands whole, axe, the room kept for the
    texts and no layout shift; the screenshots."""
    for width, height, phone in WIDTHS:
        viewport(driver, width, height, phone)
        for dark in (False, True):
            mode = f"{width} px, {'dark' if dark else 'light'}"
            scheme(driver, dark)
            # With the texts section in view, and the texts coming in late,
            # as over a slow line: any room not kept moves what is below.
            driver.execute_cdp_cmd("Network.enable", {})
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 300, "downloadThroughput": -1, "uploadThroughput": -1})
            load(driver, PAGE + "?datum=24.12.2005#hesla")
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            shift = driver.execute_async_script(SHIFTS)
            check(f"{mode}: nothing moved as the texts came in (CLS {shift:.4f})", shift == 0, shift)
            load(driver, PAGE + "?datum=24.12.2005")
            facts = driver.execute_script(STRUCTURE)
            check(f"{mode}: nothing wider than the window, nothing that scrolls sideways",
                  facts["wide"] <= 0 and not facts["scrollers"], facts)
            bad = driver.execute_script(CONTRAST)
            check(f"{mode}: every text meets WCAG AA contrast", not bad, bad)
            violations = axe_violations(driver)
            check(f"{mode}: axe-core finds no WCAG 2.1 A/AA or best-practice violation",
                  not violations, violations)
            ground = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
            check(f"{mode}: the page's own colours", (ground == "rgb(21, 23, 26)") == dark, ground)
            name = f"site-{width}" + ("-dark" if dark else "")
            driver.save_screenshot(os.path.join(SHOTS, name + ".png"))
            driver.execute_script("document.getElementById('hesla').scrollIntoView()")
            driver.save_screenshot(os.path.join(SHOTS, name + "-hesla.png"))
            if dark:
                continue
            if phone:
                cards = driver.execute_script(
                    "return Array.from(document.querySelectorAll('table.druhy tr, table.druhy td'))"
                    ".every(e => getComputedStyle(e).display === 'block')")
                check(f"{mode}: the diary's table is a card a row", cards)
            split = driver.execute_script(COMMAND_WORDS)
            check(f"{mode}: the commands wrap only between their words", not split, split)
            driver.execute_script("document.getElementById('download').scrollIntoView()")
            driver.save_screenshot(os.path.join(SHOTS, f"site-{width}-download.png"))
    scheme(driver)
    viewport(driver, 1280, 800)


def room_checks(driver, years):
    """The room kept for the texts, at the widths where the page's layout
    changes and at either side of them: each day's boxes fit it."""
    for width in (320, 360, 361, 390, 480, 481, 640, 641, 1280):
        viewport(driver, width, 800, width < 641)
        load(driver, PAGE + "?datum=24.12.2005")
        room = driver.execute_async_script(ROOM, years)
        check(f"{width} px: the room kept for the texts ({room.get('room')} px) holds every day's"
              f" boxes of {', '.join(years)} (at most {room.get('worst', {}).get('height')} px)",
              "error" not in room and room["worst"]["height"] <= room["room"] + 0.5 and
              room["lineHeight"] <= room["lineRoom"] + 0.5, room)
    viewport(driver, 1280, 800)


def focus_checks(driver):
    """Every focus ring the keyboard shows, light and dark: at least 2 px and
    3:1 against what lies behind it."""
    for dark in (False, True):
        scheme(driver, dark)
        load(driver, PAGE + "?datum=24.12.2005")
        driver.execute_script("document.activeElement && document.activeElement.blur()")
        body = driver.find_element("tag name", "body")
        seen, bad = [], []
        for _ in range(60):
            body.send_keys(Keys.TAB) if not seen else driver.switch_to.active_element.send_keys(Keys.TAB)
            ring = driver.execute_script(FOCUS_RING)
            if ring is None or (seen and ring["what"] == seen[0]):
                break
            seen.append(ring["what"])
            if ring["width"] < 2 or ring["ratio"] < 3:
                bad.append(ring)
        check(f"{'dark' if dark else 'light'}: each of the {len(seen)} focus rings is 2 px or more"
              " and 3:1 against its ground", len(seen) > 5 and not bad, bad or seen)
    scheme(driver)


def print_checks(driver, hashes):
    """The page printed on A4: no menu, no date form, the download table
    within the paper with each SHA-256 whole on its line."""
    load(driver, PAGE + "?datum=24.12.2005")
    scheme(driver, media="print")
    hidden = driver.execute_script(
        "return ['nav', '.jiny-den'].map(s => document.querySelector(s).getClientRects().length)")
    check("printed: neither the menu nor the date form", hidden == [0, 0], hidden)
    # A printer may leave out every ground colour: the button's text holds
    # its contrast against the paper as well as against its own ground.
    button = driver.execute_script(COLOURS + r"""
var b = document.querySelector('.tlacitko'), style = getComputedStyle(b);
return [contrast(rgba(style.color), [255, 255, 255, 1]), contrast(rgba(style.color), background(b)),
        getComputedStyle(document.querySelector('.nejnovejsi')).breakInside];""")
    check(f"printed: the download button's text is 4.5:1 on paper and on its ground"
          f" ({button[0]:.1f}, {button[1]:.1f}), its card kept on one page",
          button[0] >= 4.5 and button[1] >= 4.5 and button[2] == "avoid", button)
    # Laid out at the width of A4 within its margins (210 mm less 2 × 0.6 in,
    # 679 CSS px), nothing is wider: the browser need not shrink the page.
    viewport(driver, 679, 1000)
    wide = driver.execute_script(
        "return [document.documentElement.scrollWidth,"
        " Math.max(...Array.from(document.querySelectorAll('table')).map(t => t.scrollWidth))]")
    check(f"printed: the page and its tables fit A4's width ({max(wide)} of 679 px)",
          max(wide) <= 679, wide)
    viewport(driver, 1280, 800)
    scheme(driver)
    pdf = driver.execute_cdp_cmd("Page.printToPDF", {
        "paperWidth": 8.27, "paperHeight": 11.69, "marginTop": 0.6, "marginBottom": 0.6,
        "marginLeft": 0.6, "marginRight": 0.6, "printBackground": True})
    path = os.path.join(SHOTS, "site-print.pdf")
    with open(path, "wb") as out:
        out.write(base64.b64decode(pdf["data"]))
    pages = pdf_words(path)
    words = [w for _, _, page in pages for w in page]
    width = pages[0][0]
    right = max(w[3] for w in words)
    check(f"printed: every word within the paper's margins (rightmost at {right:.0f} of"
          f" {width:.0f} pt)", right <= width - 0.6 * 72 + 1, right)
    card = {n for n, (_, _, ws) in enumerate(pages) for w in ws
            if w[0] in ("Stáhnout", hashes[0])}
    check("printed: the newest edition's card on one page", len(card) == 1, card)
    whole = [h for h in hashes if h not in (w[0] for w in words)]
    check("printed: each SHA-256 whole, on a line of its own", not whole, whole)
    check("printed: the download table's every column, the signer's too",
          all(any(w[0].startswith(name) for w in words) for name in ("Podpis", "Velikost")))
    text = " ".join(w[0] for w in words)
    check("printed: no date form", "Ukázat" not in text and "Jiný den" not in text)
    # The page with the download table, as a picture.
    page = next((n for n, (_, _, ws) in enumerate(pages, 1) if any(w[0] in hashes for w in ws)), 1)
    subprocess.run(["pdftoppm", "-png", "-r", "90", "-f", str(page), "-l", str(page),
                    "-singlefile", path, os.path.join(SHOTS, "site-print")], check=True)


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
            # A calendar's webcal:// address is its http:// one to a calendar.
            if link.startswith("webcal://"):
                address = "http://" + link[len("webcal://"):]
            else:
                address = urllib.parse.urljoin(PAGE, link)
            if urllib.parse.urlsplit(address).netloc != port_host:
                bad_links.append(link + " (leaves the site)")
                continue
            status, _ = fetch(address)
            if status != 200:
                bad_links.append(f"{link} ({status})")
        check(f"every one of the {len(set(links))} links answers 200", not bad_links, bad_links)
        picture = driver.execute_script(
            "var i = document.querySelector('figure img'), a = i.closest('a');"
            " return [a && a.getAttribute('href'), i.getAttribute('src'), i.naturalWidth, i.width]")
        check("the picture links to itself at full size, larger than it is shown on a phone",
              picture[0] == picture[1] and picture[2] > 390, picture)
        shown_width = int(driver.execute_script("return document.querySelector('figure img').getAttribute('width')"))
        check(f"the picture has twice the pixels it is laid out with ({picture[2]} for {shown_width} px),"
              " and its full size is at least 1000 px wide", abs(picture[2] - 2 * shown_width) <= 1 and
              picture[2] >= 1000, (picture[2], shown_width))

        # Each installer's bytes against the page's SHA-256 and SHA256SUMS:
        # every edition the download section names, the newest one's block
        # and the older ones' rows.
        rows = driver.execute_script(
            "return Array.from(document.querySelectorAll('#download [data-rok]')).map(r =>"
            " [r.dataset.rok, r.querySelector('a[href$=\\'.exe\\']').getAttribute('href'),"
            "  r.querySelector('code.soucet').textContent, r.querySelector('.podpis').textContent])")
        _, sums = fetch(urllib.parse.urljoin(PAGE, "SHA256SUMS"))
        listed = dict(reversed(line.split("  ", 1)) for line in sums.decode().splitlines())
        check("the download section lists the editions newest first",
              [r[0] for r in rows] == sorted((r[0] for r in rows), reverse=True) and len(rows) == 2,
              [r[0] for r in rows])
        for year, href, shown, signed in rows:
            _, data = fetch(urllib.parse.urljoin(PAGE, href))
            digest = hashlib.sha256(data).hexdigest()
            check(f"{href}: its bytes hash to the SHA-256 of the page and of SHA256SUMS",
                  digest == shown == listed.get(href), (digest, shown, listed.get(href)))
        # The Debian packages of the Linux section, each with its SHA-256.
        packages = driver.execute_script(
            "return Array.from(document.querySelectorAll('ul.balicky li')).map(li =>"
            " [li.querySelector('a[href$=\\'.deb\\']').getAttribute('href'),"
            "  li.querySelector('code.soucet').textContent])")
        for href, shown in packages:
            _, data = fetch(urllib.parse.urljoin(PAGE, href))
            digest = hashlib.sha256(data).hexdigest()
            check(f"{href}: its bytes hash to the SHA-256 of the page and of SHA256SUMS",
                  digest == shown == listed.get(href), (digest, shown, listed.get(href)))
        check("the Linux section offers each edition's Debian package", len(packages) == 2, packages)
        # The portable edition, offered under the newest edition's button.
        portable = driver.execute_script(
            "return Array.from(document.querySelectorAll('#download .nejnovejsi a[href$=\\'.zip\\']'))"
            ".map(a => a.getAttribute('href'))")
        check("the newest edition's portable ZIP is offered under its button",
              len(portable) == 1 and portable[0] == rows[0][1].replace("-instalace.exe", "-prenosna.zip"),
              portable)
        for href in portable:
            _, data = fetch(urllib.parse.urljoin(PAGE, href))
            check(f"{href}: its bytes hash to its SHA-256 in SHA256SUMS",
                  hashlib.sha256(data).hexdigest() == listed.get(href), href)
        zips = sorted(name for name in listed if name.endswith("-prenosna.zip"))
        check("SHA256SUMS lists the installers, the portable editions and the packages, and nothing else",
              sorted(listed) == sorted([r[1] for r in rows] + [p[0] for p in packages] + zips)
              and zips == sorted(r[1].replace("-instalace.exe", "-prenosna.zip") for r in rows),
              sorted(listed))
        check("the signed edition names its signer, the other says it is not signed",
              sorted(r[3] for r in rows) == ["ano, Korvana test signing", "ne"], [r[3] for r in rows])
        years = sorted({r[0] for r in rows})

        # The words: the page's (what is shown and what is read out), the
        # installer's and the sample diary's, against the glossary.
        # Commands and file names are what they are: the page's words are its
        # text without its code.
        words = driver.execute_script(
            "var b = document.body.cloneNode(true); b.querySelectorAll('code, pre, kbd')"
            ".forEach(e => e.remove()); document.body.appendChild(b); var text = b.innerText; b.remove();"
            "return [document.title, document.querySelector('meta[name=description]').content,"
            " text].concat(Array.from(document.querySelectorAll("
            "'[alt], [title], [aria-label], [placeholder]')).map(e => [e.alt, e.title,"
            " e.getAttribute('aria-label'), e.placeholder].filter(Boolean).join(' '))).join('\\n')")
        glossary_check("the page", words, True)
        strings, diary = installer_texts()
        glossary_check("the installer's texts", strings, False)
        glossary_check("the sample diary", diary, False)
        with open(os.path.join(ROOT, "installer", "CTIMNE.TXT.in"), encoding="utf-8") as readme:
            glossary_check("the portable edition's CTIMNE.TXT", readme.read(), False)
        script = open(os.path.join(ROOT, "site", "tavra.js"), encoding="utf-8").read()
        # Its Czech: the strings with a letter beyond ASCII.
        czech = [t for t in re.findall(r'"([^"\n]*)"', script) if re.search(r"[^\x00-\x7f]", t)]
        glossary_check("the page's script", "\n".join(czech), False)
        glossary_check("the Czech manual page", man_text(), False)
        usage = subprocess.run([KX5, "--help"], capture_output=True, text=True).stdout
        glossary_check("kx5 --help", usage, False)
        matcher_checks()
        # The week as Czech users count it, from Monday, wherever the days'
        # codes are listed.
        code_lists = {"page": driver.execute_script("return document.body.textContent"), "installer": strings,
                  "sample diary": diary, "manual page": man_text()}
        sunday = [name for name, text in code_lists.items() if re.search(r"\bNE\s*,?\s+PO\b", text)]
        check("the weekdays' codes are listed from Monday", not sunday, sunday)

        # The day's texts: those of the program's boxes, caption for caption.
        expected, _ = kx5_boxes(["24.12.2005"])
        # A first visit's view: nothing from the cache, so that the browser
        # counts every byte it loads.
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        load(driver, PAGE + "?datum=24.12.2005")
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
        shown = [tuple(b) for b in page_boxes(driver)]
        check("?datum=24.12.2005 shows exactly the two boxes of kx5 24.12.2005",
              len(expected) == 2 and shown == expected[:2], (shown, expected))
        line = driver.execute_script("return document.getElementById('hesla-den').textContent")
        check("under a line naming the day", line == "Sobota 24. prosince 2005", line)
        entries = driver.execute_script(WEIGHT)
        texts = [e[0] for e in entries if "/texty/" in e[0]]
        check("one day's view loads its month's texts only", texts == [BASE + "texty/2005-12.json"],
              texts)
        parts = {"HTML": ".htm", "CSS": ".css", "JS": ".js", "texts": ".json"}
        weight = {name: sum(e[2] for e in entries if urllib.parse.urlsplit(e[0]).path.endswith(end))
                  for name, end in parts.items()}
        total = sum(weight.values())
        wire = sum(e[3] for e in entries if urllib.parse.urlsplit(e[0]).path.endswith(
            tuple(parts.values())))
        print(f"page weight for one day's view: {total / 1024:.1f} KiB (" +
              ", ".join(f"{name} {size / 1024:.1f} KiB" for name, size in weight.items()) +
              f"), the picture apart; {wire / 1024:.1f} KiB as the server sent it")

        date_checks(driver)

        # The visitor's own day: captions without the year, as the program's
        # from the clock.
        load(driver, PAGE)
        today = driver.execute_script(
            "var d = new Date(); return [d.getDate(), d.getMonth() + 1, d.getFullYear()]")
        line = driver.execute_script("return document.getElementById('hesla-den').textContent")
        boxes = page_boxes(driver)
        if str(today[2]) in years:
            right = [b[0] for b in boxes] == [f"Tavra {today[0]}.{today[1]}. SZ",
                                              f"Tavra {today[0]}.{today[1]}. NZ"]
        else:
            right = f"Hesla na rok {today[2]} tu nejsou" in (notice(driver) or "")
        check("without ?datum, the local date", right and f" {today[0]}. " in line,
              (line, boxes, notice(driver)))

        page_fault_checks(driver, years[-1])
        layout_checks(driver, years)
        room_checks(driver, years)
        focus_checks(driver)
        print_checks(driver, [r[2] for r in rows])

        errors = console_errors(driver)
        check("the browser console shows no error", not errors, errors)
        # The browser's own pages (chrome://) load from inside it; anything
        # else must come from the site.
        outside = [a for a in requested_addresses(driver)
                   if urllib.parse.urlsplit(a).scheme not in ("data", "blob", "about", "chrome")
                   and not a.startswith(BASE)]
        check("the browser asked for nothing outside 127.0.0.1", not outside, outside)

        # With JavaScript off: the same page without the day's texts.
        load(driver, PAGE)
        with_script = driver.execute_script(
            "var b = document.body.cloneNode(true); var s = b.querySelector('#hesla');"
            " s.querySelector('.hesla-obsah').replaceChildren(); s.querySelector('.den').textContent = '';"
            " s.removeAttribute('data-hotovo'); s.removeAttribute('data-oznameni'); return b.innerHTML")
    finally:
        close(driver)

    driver = browser(javascript=False)
    try:
        viewport(driver, 390, 844, True)
        load(driver, PAGE, texts=False)
        facts = driver.execute_script("return [document.getElementById('hesla').getClientRects().length,"
                                      " document.body.innerHTML]")
        check("with JavaScript off the texts section is not shown", facts[0] == 0)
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
