"""The page from its templates: a release kept from before release.txt had
a format beside a new one, both shown; values from a release shown as text;
a field the page shows that an old release lacks shown as nothing."""
import calendar
import json
import os
import re
import shutil
import unittest
from unittest import mock

from support import OLD_RELEASE, ROOT, scratch, state
from release_tool import cli, records, schema, signature, site
from release_tool.metadata import sha256_of

SIGNERS = {"2005": "Korvana test signing 2005", "2008": "Firma <b>\"K\"</b> & 'x'"}


def signed(path, certificate=None):
    year = re.search(r"Korvana-([0-9]+)-instalace", path).group(1)
    return signature.Signature(signature.Signature.SIGNED, SIGNERS[year])


def new_release(folder, **more):
    """A release of 2008 as the tool writes it now, with small stand-ins
    (and the fields MORE)."""
    os.makedirs(folder)
    installer = os.path.join(folder, "Korvana-2008-instalace.exe")
    with open(installer, "wb") as file:
        file.write(b"MZ stand-in" * 20000)
    texts = os.path.join(folder, "texts-2008.json")
    months = [[[f"SZ {m}.{d}", f"NZ <{m}.{d}>"] for d in range(calendar.monthrange(2008, m)[1])]
              for m in range(1, 13)]
    with open(texts, "w", encoding="utf-8") as file:
        json.dump({"year": 2008, "months": months}, file)
    records.write(schema.RELEASE, os.path.join(folder, "release.txt"), {
        "year": "2008", "file_version": "4.1.2008", "product_version": "1.12",
        "date": "2008-01-02", "host": "korvana.test", "notes": ["- <i>Nové</i> & lepší"],
        "installer": "Korvana-2008-instalace.exe", "installer_size": str(os.path.getsize(installer)),
        "installer_sha256": sha256_of(installer), "installer_signer": SIGNERS["2008"],
        "texts": "texts-2008.json", "texts_sha256": sha256_of(texts), **more})
    cli.write_sums(folder)


@mock.patch.object(signature, "signer_of", signed)
class PageTest(unittest.TestCase):
    def setUp(self):
        self.work = scratch(self)
        self.old = os.path.join(self.work, "dist-2005")
        shutil.copytree(OLD_RELEASE, self.old)
        self.new = os.path.join(self.work, "dist-2008")
        new_release(self.new)
        self.out = os.path.join(self.work, "www")

    def page(self):
        with open(os.path.join(self.out, "tavra.htm"), encoding="utf-8") as file:
            return file.read()

    def test_an_old_release_beside_a_new_one(self):
        self.assertEqual(site.make(self.out, [self.old, self.new]), ["2008", "2005"])
        page = self.page()
        self.assertIn('<div class="nejnovejsi" data-rok="2008">', page)
        self.assertIn('<tr data-rok="2005"><td data-nazev="Ročník">2005</td>', page)
        self.assertIn('<td data-nazev="Podpis" class="podpis">ano, Korvana test signing 2005</td>',
                      page)
        self.assertIn("<dt>Co přinesl ročník 2005</dt>\n<dd>\n<ul class=\"novinky\">\n"
                      "<li>Hesla roku 2005 &amp; diář</li>\n<li>První vydání</li>\n</ul>", page)
        self.assertIn('href="korvana-2005_4.1.2005_amd64.deb"', page)
        # The old release's source address is the newest one given.
        self.assertIn('<a class="zdroj" href="https://example.org/korvana">', page)
        with open(os.path.join(self.out, "SHA256SUMS"), encoding="utf-8") as file:
            sums = file.read().splitlines()
        self.assertEqual([line.split("  ")[1] for line in sums],
                         ["Korvana-2008-instalace.exe", "Korvana-2005-instalace.exe",
                          "korvana-2005_4.1.2005_amd64.deb"])
        # A month a file, and the calendars of each year and of both.
        self.assertEqual(sorted(os.listdir(os.path.join(self.out, "texty"))),
                         sorted([f"{year}-{month:02d}.json" for year in (2005, 2008)
                                 for month in range(1, 13)] + ["2005.ics", "2008.ics", "hesla.ics"]))

    def test_where_to_report_a_fault(self):
        for contact, shown in (
                ("chyby@korvana.cz",
                 '<a class="hlaseni" href="mailto:chyby@korvana.cz">chyby@korvana.cz</a>'),
                ("https://korvana.cz/chyby",
                 '<a class="hlaseni" href="https://korvana.cz/chyby">https://korvana.cz/chyby</a>'),
                (None, "Kontaktní adresa pro hlášení chyb tu uvedena není.")):
            with self.subTest(contact=contact):
                shutil.rmtree(self.new)
                new_release(self.new, **({"contact": contact} if contact else {}))
                site.make(self.out, [self.new])
                page = self.page()
                self.assertIn(shown, page)
                self.assertEqual("uvedena není" in page, contact is None)

    def test_winget_only_where_its_manifests_were_published(self):
        # The old release says nothing of it, so it was not.
        for published in ("yes", "no"):
            with self.subTest(published=published):
                shutil.rmtree(self.new)
                new_release(self.new, winget_published=published)
                site.make(self.out, [self.old, self.new])
                page = self.page()
                self.assertEqual('id="winget"' in page, published == "yes")
                # Among the newest edition's facts, and in the section on winget.
                self.assertEqual(page.count("Korvana.Korvana2008"), 2 if published == "yes" else 0)
                self.assertNotIn("Korvana.Korvana2005", page)

    def test_values_from_a_release_are_text(self):
        site.make(self.out, [self.new])
        page = self.page()
        self.assertIn("ano, Firma &lt;b&gt;&#34;K&#34;&lt;/b&gt; &amp; &#39;x&#39;", page)
        self.assertIn("<li>&lt;i&gt;Nové&lt;/i&gt; &amp; lepší</li>", page)
        self.assertNotRegex(page, r"<(b|i)>")
        self.assertNotIn("{{", page)

    def test_a_new_field_an_old_release_lacks(self):
        # A field added to release.txt (one line of the schema) that the
        # page shows: an old release, which lacks it, shows nothing there.
        added = schema.Field("commit", schema.rules.commit, required=False, since=2)
        fields = dict(schema.RELEASE.fields, commit=added)
        edition = os.path.join(ROOT, "site", "parts", "edition.htm")
        with open(edition, encoding="utf-8") as file:
            template = file.read()
        shown = template.replace('<td data-nazev="Ročník">{{ e.year }}</td>',
                                 '<td data-nazev="Ročník">{{ e.year }}{{ e.commit }}</td>')
        self.assertNotEqual(shown, template)
        sources = os.path.join(self.work, "tree")
        shutil.copytree(os.path.join(ROOT, "site"), os.path.join(sources, "site"))
        os.makedirs(os.path.join(sources, "docs"))
        shutil.copy(os.path.join(ROOT, "docs", "screenshot.png"), os.path.join(sources, "docs"))
        shutil.copy(os.path.join(ROOT, "LICENSE"), sources)
        with open(os.path.join(sources, "site", "parts", "edition.htm"), "w",
                  encoding="utf-8") as file:
            file.write(shown)
        with mock.patch.object(schema.RELEASE, "fields", fields):
            site.make(self.out, [self.old, self.new], root=sources)
        self.assertIn('<td data-nazev="Ročník">2005</td>', self.page())

    def test_a_release_of_a_newer_format_is_refused(self):
        path = os.path.join(self.new, "release.txt")
        with open(path, encoding="utf-8") as file:
            text = file.read()
        with open(path, "w", encoding="utf-8") as file:
            file.write(text.replace("format=2", "format=9"))
        with self.assertRaisesRegex(site.Refused, "is of format 9, and this tool reads formats"):
            site.make(self.out, [self.old, self.new])
        self.assertFalse(os.path.exists(self.out))

    def test_a_link_swapped_in_while_the_site_is_built(self):
        site.make(self.out, [self.old])
        before = state(self.out)
        other = os.path.join(self.work, "other")
        os.makedirs(other)
        with open(os.path.join(other, "KX5.EXE"), "w", encoding="utf-8") as file:
            file.write("someone's program\n")

        def swap(step):
            if step == "built":
                os.rename(self.out, self.out + "-aside")
                os.symlink(other, self.out)
        with self.assertRaisesRegex(site.Refused, "no longer the folder it was"):
            site.make(self.out, [self.old, self.new], step=swap)
        self.assertEqual(os.listdir(other), ["KX5.EXE"])
        self.assertEqual(state(self.out + "-aside"), before)
        self.assertEqual(sorted(os.listdir(self.work)),
                         ["dist-2005", "dist-2008", "other", "www", "www-aside"])

    def test_sizes(self):
        for number, size in ((0, "0 B"), (999, "999 B"), (1000, "1,0 kB"), (174104, "174,1 kB"),
                             (999949, "999,9 kB"), (999950, "1,0 MB"), (1234567890, "1 234,6 MB")):
            with self.subTest(number):
                s = site.si_size(number)
                text = " ".join(s["groups"]) + ("," + s["tenths"] if s["tenths"] else "")
                self.assertEqual(f"{text} {s['unit']}", size)


if __name__ == "__main__":
    unittest.main()
