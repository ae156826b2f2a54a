"""Folders replaced whole: a release or a site put in place with one
rename, the old folder as it was whatever step the tool is killed at, and
nothing put where a link or another folder took the held folder's place."""
import os
import signal
import subprocess
import sys
import unittest

from support import ROOT, scratch, state
from release_tool import folders, site

TOOL = [sys.executable, os.path.join(ROOT, "scripts", "release_tool")]


def fill(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)


OLD = {"tavra.htm": "old page\n", "texty/2005-01.json": "[]\n", "LICENSE": "old\n"}
NEW = {"tavra.htm": "new page\n", "SHA256SUMS": ""}


class ReplaceTest(unittest.TestCase):
    def setUp(self):
        self.work = scratch(self)
        self.out = os.path.join(self.work, "out")
        fill(self.out, OLD)
        self.before = state(self.out)

    def replace_in_child(self, stop_at):
        """Replaces OUT with NEW in a child process killed (SIGKILL) right
        after the step STOP_AT ("staged": before the replacement begins)."""
        pid = os.fork()
        if pid == 0:
            try:
                held = folders.Held(self.out, "OUT")
                name, path = held.stage()
                fill(path, NEW)
                kill = lambda step: os.kill(os.getpid(), signal.SIGKILL) if step == stop_at else None
                kill("staged")
                folders.replace(held, name, step=kill)
            finally:
                os._exit(3)
        _, status = os.waitpid(pid, 0)
        return status

    def test_killed_at_each_step(self):
        for stop_at, whole in (("staged", OLD), ("checked", OLD), ("swapped", NEW),
                               ("removed", NEW)):
            with self.subTest(stop_at):
                self.setUp()
                status = self.replace_in_child(stop_at)
                self.assertTrue(os.WIFSIGNALED(status), status)
                if whole is OLD:
                    self.assertEqual(state(self.out), self.before)
                else:
                    expected = os.path.join(self.work, "expected")
                    fill(expected, NEW)
                    self.assertEqual(state(self.out), state(expected))
                # Only the sibling folder may be left over, never inside OUT.
                for name in os.listdir(self.work):
                    self.assertTrue(name in ("out", "expected") or name.startswith(".out.new-"),
                                    name)

    def test_a_link_or_another_folder_swapped_in_during_the_build(self):
        other = os.path.join(self.work, "other")
        fill(other, {"KX5.EXE": "someone's program\n"})
        kept = state(other)
        for swap in ("link", "folder"):
            with self.subTest(swap):
                self.setUp()
                held = folders.Held(self.out, "OUT")
                name, path = held.stage()
                fill(path, NEW)
                os.rename(self.out, os.path.join(self.work, f"aside-{swap}"))
                if swap == "link":
                    os.symlink(other, self.out)
                else:
                    os.mkdir(self.out)
                with self.assertRaisesRegex(folders.PlaceError, "no longer the folder it was"):
                    folders.replace(held, name)
                held.close()
                self.assertEqual(state(other), kept)
                self.assertEqual(os.path.islink(self.out), swap == "link")
                self.assertEqual(state(os.path.join(self.work, f"aside-{swap}")), self.before)
                self.assertFalse(os.path.exists(path))
                os.unlink(self.out) if swap == "link" else os.rmdir(self.out)

    def test_a_link_swapped_in_at_the_last_instant_goes_back(self):
        # Between the last check and the rename: what the rename took out of
        # the place is looked at, and put back when it is not the folder held.
        other = os.path.join(self.work, "other")
        fill(other, {"KX5.EXE": "someone's program\n"})
        held = folders.Held(self.out, "OUT")
        name, path = held.stage()
        fill(path, NEW)

        def swap(step):
            if step == "checked":
                os.rename(self.out, self.out + "-aside")
                os.symlink(other, self.out)
        with self.assertRaisesRegex(folders.PlaceError, "no longer the folder it was"):
            folders.replace(held, name, step=swap)
        held.close()
        self.assertEqual(os.readlink(self.out), other)
        self.assertEqual(os.listdir(other), ["KX5.EXE"])
        self.assertEqual(state(self.out + "-aside"), self.before)
        self.assertEqual(sorted(os.listdir(self.work)), ["other", "out", "out-aside"])

    def test_a_failure_before_the_swap_leaves_the_old_folder(self):
        held = folders.Held(self.out, "OUT")
        name, path = held.stage()
        fill(path, NEW)

        def refuse():
            raise folders.PlaceError("refused")
        with self.assertRaises(folders.PlaceError):
            folders.replace(held, name, check=refuse)
        self.assertEqual(state(self.out), self.before)
        self.assertEqual(sorted(os.listdir(self.work)), ["out"])

    def test_a_place_with_nothing_there(self):
        fresh = os.path.join(self.work, "a", "b")
        held = folders.Held(fresh, "OUT", create=True)
        name, path = held.stage()
        fill(path, NEW)
        folders.replace(held, name)
        self.assertEqual(sorted(os.listdir(fresh)), ["SHA256SUMS", "tavra.htm"])


class ReleaseHoldTest(unittest.TestCase):
    """release.sh checks and holds its folder before the build
    (check-place) and gives the hold back after it (replace)."""

    def run_tool(self, *arguments):
        return subprocess.run(TOOL + list(arguments), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)

    def setUp(self):
        self.work = scratch(self)
        self.build = os.path.join(self.work, "build")
        self.dist = os.path.join(self.work, "dist")
        self.made = os.path.join(self.work, "made")
        fill(self.dist, {"BUILDINFO": "old\n", "SHA256SUMS": "0" * 64 + "  BUILDINFO\n"})
        fill(self.made, {"BUILDINFO": "new\n", "SHA256SUMS": "", "winget/a.yaml": "x\n"})

    def test_the_folder_held_is_the_one_replaced(self):
        hold = self.run_tool("check-place", "release", self.dist, self.build)
        self.assertEqual(hold.returncode, 0, hold.stderr)
        done = self.run_tool("replace", "release", self.dist, self.made, hold.stdout.strip())
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(state(self.dist), state(self.made))
        self.assertEqual(sorted(os.listdir(self.work)), ["dist", "made"])

    def test_swapped_during_the_build(self):
        other = os.path.join(self.work, "other")
        fill(other, {"KX5.EXE": "someone's program\n"})
        kept = state(other)
        for swap in ("link", "folder", "removed", "parent"):
            with self.subTest(swap):
                self.setUp()
                hold = self.run_tool("check-place", "release", self.dist, self.build).stdout.strip()
                before = state(self.dist)
                if swap == "parent":
                    # The folder the release goes in, swapped for a link to
                    # one with a folder of the same name.
                    parent = os.path.join(self.work, "in")
                    fill(os.path.join(self.work, "elsewhere", "dist"), {"x": "y\n"})
                    self.dist = os.path.join(parent, "dist")
                    os.mkdir(parent)
                    hold = self.run_tool("check-place", "release", self.dist, self.build)
                    hold = hold.stdout.strip()
                    os.rename(parent, os.path.join(self.work, "in-aside"))
                    os.symlink(os.path.join(self.work, "elsewhere"), parent)
                    before = state(os.path.join(self.work, "elsewhere"))
                else:
                    os.rename(self.dist, self.dist + "-aside")
                    if swap == "link":
                        os.symlink(other, self.dist)
                    elif swap == "folder":
                        os.mkdir(self.dist)
                done = self.run_tool("replace", "release", self.dist, self.made, hold)
                self.assertEqual(done.returncode, 1)
                self.assertIn("no longer the folder it was", done.stderr)
                self.assertEqual(state(other), kept)
                if swap == "parent":
                    self.assertEqual(state(os.path.join(self.work, "elsewhere")), before)
                else:
                    self.assertEqual(state(self.dist + "-aside"), before)
                self.assertEqual(os.path.exists(self.dist), swap != "removed")

    def test_what_a_release_replaces(self):
        cases = [
            ("a file of the user's", {"keep.txt": "mine\n"}, "is not empty and no release"),
            ("a release and a file beside it",
             {"BUILDINFO": "", "SHA256SUMS": "0" * 64 + "  BUILDINFO\n", "notes.txt": ""},
             "holds 'notes.txt', which is no file of the release there"),
        ]
        for what, files, reason in cases:
            with self.subTest(what):
                dist = os.path.join(scratch(self), "dist")
                fill(dist, files)
                before = state(dist)
                refused = self.run_tool("check-place", "release", dist, self.build)
                self.assertEqual(refused.returncode, 1)
                self.assertIn(reason, refused.stderr)
                self.assertEqual(state(dist), before)


class PlaceTest(unittest.TestCase):
    def test_where_a_folder_may_be_made(self):
        clone = scratch(self)
        subprocess.run(["git", "init", "-q", clone], check=True)
        fill(clone, {".gitignore": "build/\n", "site/tavra.htm": "x\n"})
        for path, reason in [
            ("/", "is the root folder"),
            (clone, "holds the source"),
            (os.path.dirname(clone), "holds the source"),
            (os.path.join(clone, "site", "x"), "lies in a folder of the source"),
            (os.path.join(clone, ".git", "refs", "tags"), "lies in a folder of the source"),
            (os.path.join(clone, "build", "www"), None),
            (os.path.join(clone, "dist-2006"), None),
            (os.path.join(scratch(self), "www"), None),
        ]:
            with self.subTest(path):
                if reason is None:
                    folders.check_place(path, "OUT", clone)
                else:
                    with self.assertRaisesRegex(folders.PlaceError, reason):
                        folders.check_place(path, "OUT", clone)

    def test_what_a_site_holds(self):
        for name, kind, ok in [("tavra.htm", "f", True), ("texty", "d", True),
                               ("texty/2005-01.json", "f", True), ("texty/a/b.json", "f", False),
                               ("Korvana-2005-instalace.exe", "f", True),
                               ("korvana-2005_1_amd64.deb", "f", True), ("tavra.htm", "l", False),
                               ("robots.txt", "f", False), ("styl.css", "d", False)]:
            with self.subTest(name=name, kind=kind):
                self.assertEqual(site.site_file(name, kind), ok)


if __name__ == "__main__":
    unittest.main()
