#!/usr/bin/env python3
"""A stand-in for the user's web browser under Wine, registered as the one
browser that winebrowser knows. It writes down the address it was asked to
open, and then does what the user does on the program's web page: it
fetches the page, takes the newest installer from the download section,
checks the installer's SHA-256 against the one the page gives, and runs it
with /S in the Wine session.

    stand_in_browser.py ADDRESS

Its settings are in the JSON file beside it (NAME.json): "record", the
folder for what it writes down; "session_script" and "session", the Wine
session to run the installer in. In the record folder:
    address       the address, exactly as given
    installer     the installer's link, as the page has it
    log           what it did, a line a step
    done          written last: "ok", or "failed: WHY"
"""
import hashlib
import html.parser
import json
import os
import subprocess
import sys
import urllib.parse
import urllib.request

settings = json.load(open(os.path.splitext(os.path.realpath(__file__))[0] + ".json"))
record = settings["record"]


def write(name, text, mode="w"):
    with open(os.path.join(record, name), mode, encoding="utf-8") as out:
        out.write(text)


class DownloadTable(html.parser.HTMLParser):
    """The editions in the element with id "download": each element with a
    year (data-rok: the newest edition's block, the older editions' rows),
    the link of its first <a> and the text of its <code class="soucet">."""

    def __init__(self):
        super().__init__()
        self.depth = 0  # inside the download section: its open elements
        self.rows = []
        self.in_sum = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if self.depth == 0:
            if attrs.get("id") == "download":
                self.depth = 1
            return
        if tag not in ("br", "img", "input", "meta", "link", "hr", "wbr"):
            self.depth += 1
        if "data-rok" in attrs:
            self.rows.append({"year": int(attrs["data-rok"]), "link": None, "sha256": ""})
        elif self.rows and tag == "a" and self.rows[-1]["link"] is None:
            self.rows[-1]["link"] = attrs.get("href")
        elif self.rows and tag == "code" and "soucet" in (attrs.get("class") or "").split():
            self.in_sum = True

    def handle_endtag(self, tag):
        if self.depth:
            self.depth -= 1
        if tag == "code":
            self.in_sum = False

    def handle_data(self, data):
        if self.in_sum and self.rows:
            self.rows[-1]["sha256"] += data.strip()


def main():
    address = sys.argv[1] if len(sys.argv) > 1 else ""
    write("address", address)
    log = lambda line: write("log", line + "\n", "a")  # noqa: E731
    try:
        page_address = urllib.parse.urldefrag(address).url
        with urllib.request.urlopen(page_address, timeout=20) as response:
            page = response.read().decode("utf-8")
        log(f"fetched {page_address}: {len(page)} characters")
        table = DownloadTable()
        table.feed(page)
        if not table.rows:
            raise RuntimeError("the page has no download table")
        newest = max(table.rows, key=lambda row: row["year"])
        write("installer", newest["link"] or "")
        link = urllib.parse.urljoin(page_address, newest["link"])
        # Only from the site itself, and only what the page vouches for.
        if urllib.parse.urlsplit(link).netloc != urllib.parse.urlsplit(page_address).netloc:
            raise RuntimeError(f"the installer's link leaves the site: {link}")
        with urllib.request.urlopen(link, timeout=60) as response:
            data = response.read()
        digest = hashlib.sha256(data).hexdigest()
        log(f"downloaded {link}: {len(data)} bytes, SHA-256 {digest}")
        if digest != newest["sha256"].lower():
            raise RuntimeError(f"SHA-256 {digest}, but the page gives {newest['sha256']}")
        name = os.path.basename(urllib.parse.urlsplit(link).path)
        target = os.path.join(record, name)
        with open(target, "wb") as out:
            out.write(data)
        status = subprocess.run(["bash", settings["session_script"], "run", settings["session"],
                                 "path:" + target, "/S"], stdin=subprocess.DEVNULL,
                                capture_output=True).returncode
        log(f"ran {name} /S: exit {status}")
        if status != 0:
            raise RuntimeError(f"the installer ended with {status}")
        write("done", "ok")
    except Exception as problem:  # everything goes into the record
        write("done", f"failed: {problem}")


if __name__ == "__main__":
    main()
