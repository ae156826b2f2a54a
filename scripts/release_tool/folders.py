"""Where a release or a site may go, and putting it there whole.

A folder to be replaced is checked once (check_place, then the check of
its contents that its kind gives), resolved once to the folder it
physically is, and held by device and inode, its parent too. What takes
its place is made in a sibling folder of its own (on the same file
system) and swapped in with one rename(2) (renameat2 RENAME_EXCHANGE; a
plain rename when there was nothing there); the old folder, then under the
sibling's name, is removed last. A failure, or the process killed, at any
step before the swap leaves the old folder exactly as it was; after it,
the new one is whole in its place. If a link or another folder has taken
the held folder's place meanwhile, nothing is put there.
"""
import ctypes
import errno
import hashlib
import os
import shutil
import stat
import subprocess
import tempfile

from .shown import quote


class PlaceError(Exception):
    pass


def within(path, folder):
    """PATH is FOLDER or lies in it."""
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def resolved(path):
    """The folder as it physically is, so that no link or ".." hides what a
    path names; a part that does not exist yet is taken as written."""
    return os.path.realpath(os.path.abspath(path))


def _git_top(root):
    run = subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return os.path.realpath(run.stdout.strip()) if run.returncode == 0 else None


def check_place(real, named, root, holds=()):
    """Refuses, with the reason, a place that making a folder afresh would
    harm: the root folder, one that holds the source or any of HOLDS (pairs
    of a path and what to say of the place when it holds that path), or
    one inside a folder of the source.
    In the source, only a folder of its own may be given: at its top (dist/,
    dist-2006/) or where git ignores it (build/…)."""
    root = os.path.realpath(root)
    if real == "/":
        raise PlaceError(f"{named} is the root folder")
    if within(root, real):
        raise PlaceError(f"{named} holds the source {quote(root)}")
    for path, words in holds:
        if within(path, real):
            raise PlaceError(f"{named} {words}")
    if within(real, root) and os.path.dirname(real) != root:
        if _git_top(root) == root:
            ignored = subprocess.run(["git", "-C", root, "check-ignore", "-q", "--", real + "/"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            inside = ignored.returncode != 0 or within(real, os.path.join(root, ".git"))
        else:
            inside = not within(real, os.path.join(root, "build"))
        if inside:
            raise PlaceError(f"{named} lies in a folder of the source; give one at its top or"
                             " outside it")


class Held:
    """A place held by what it physically is: its parent folder open, and
    the folder there (or that there was none) by device and inode."""

    def __init__(self, real, named, create=False):
        self.real = real
        self.named = named
        self.name = os.path.basename(real)
        self.parent = os.path.dirname(real)
        self.parent_fd = None
        self.parent_id = None
        self.id = None
        if create:
            os.makedirs(self.parent, exist_ok=True)
        try:
            self.parent_fd = os.open(self.parent, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW)
        except FileNotFoundError:
            return  # nothing there yet, not even the folder it goes in
        except OSError as error:
            raise PlaceError(f"{named}: its folder cannot be opened ({error.strerror})")
        parent = os.fstat(self.parent_fd)
        self.parent_id = (parent.st_dev, parent.st_ino)
        self.id = self._now()
        if self.id is not None and not self.id[2]:
            raise PlaceError(f"{named} is not a folder")

    def _now(self):
        return self.now(self.name)

    def now(self, name):
        """What NAME in the held parent folder is: device, inode and whether
        it is a folder; None when there is nothing of that name."""
        try:
            found = os.stat(name, dir_fd=self.parent_fd, follow_symlinks=False)
        except FileNotFoundError:
            return None
        return (found.st_dev, found.st_ino, stat.S_ISDIR(found.st_mode))

    def token(self):
        """The hold as one word, for a caller that checks it again later in
        another process (release.sh: before the build, and after it)."""
        parent = "-:-" if self.parent_id is None else f"{self.parent_id[0]}:{self.parent_id[1]}"
        here = "-:-" if self.id is None else f"{self.id[0]}:{self.id[1]}"
        path = hashlib.sha256(self.real.encode("utf-8", "surrogateescape")).hexdigest()[:16]
        return f"{parent}:{here}:{path}"

    def _changed(self):
        raise PlaceError(f"{self.named} is no longer the folder it was when the build began"
                         " (a link or another folder took its place): nothing is put there")

    def still(self, token=None):
        """Refuses if the place is no longer what was held (or what TOKEN
        says was held): a link or another folder in its place, or in its
        parent's. Where there was no folder to put it in, there must still
        be nothing in the place."""
        if token is not None:
            then = token.split(":")
            now = self.token().split(":")
            if len(then) != 5 or then[4] != now[4]:
                self._changed()
            if then[:2] == ["-", "-"]:
                if self.id is not None:
                    self._changed()
            elif then != now:
                self._changed()
        if self.parent_fd is None:
            return
        try:
            parent = os.stat(self.parent, follow_symlinks=False)
        except OSError:
            parent = None
        if self._now() != self.id or parent is None or \
                (parent.st_dev, parent.st_ino) != self.parent_id:
            self._changed()

    def at(self, name):
        """A path to NAME in the held parent folder, whatever now lies on
        the way to it."""
        return f"/proc/self/fd/{self.parent_fd}/{name}"

    def stage(self):
        """A new empty folder beside the place, for what is to take it: its
        name, and a path to it."""
        stage = os.path.basename(tempfile.mkdtemp(prefix=f".{self.name[:100]}.new-",
                                                  dir=self.at("")))
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(self.at(stage), 0o777 & ~umask)
        return stage, self.at(stage)

    def close(self):
        if self.parent_fd is not None:
            os.close(self.parent_fd)


_RENAME_NOREPLACE = 1
_RENAME_EXCHANGE = 2
_libc = ctypes.CDLL(None, use_errno=True)


def _renameat2(fd, old, new, flags):
    if _libc.renameat2(fd, os.fsencode(old), fd, os.fsencode(new), flags) != 0:
        code = ctypes.get_errno()
        raise OSError(code, os.strerror(code))


def replace(held, stage_name, check=None, step=lambda name: None):
    """Puts the folder stage_name (beside the held place) in the place:
    checks that the place is still the one held (and CHECK(), if given,
    that what it holds may still be replaced), swaps the two in one rename,
    and removes the old folder. STEP(name) is called after each step
    ("checked", "swapped", "removed"), for the tests to stop it there."""
    try:
        held.still()
        if check is not None:
            check()
    except BaseException:
        shutil.rmtree(held.at(stage_name), ignore_errors=True)
        raise
    step("checked")
    if held.id is None:
        try:
            _renameat2(held.parent_fd, stage_name, held.name, _RENAME_NOREPLACE)
        except OSError as error:
            shutil.rmtree(held.at(stage_name), ignore_errors=True)
            if error.errno == errno.EEXIST:
                held._changed()
            raise
        step("swapped")
        return
    try:
        _renameat2(held.parent_fd, stage_name, held.name, _RENAME_EXCHANGE)
    except OSError as error:
        if error.errno not in (errno.EINVAL, errno.ENOSYS):
            shutil.rmtree(held.at(stage_name), ignore_errors=True)
            raise
    else:
        # What the exchange took out of the place must be the folder held:
        # else something took its place in the last instant, and goes back.
        if held.now(stage_name) != held.id:
            _renameat2(held.parent_fd, stage_name, held.name, _RENAME_EXCHANGE)
            shutil.rmtree(held.at(stage_name), ignore_errors=True)
            held._changed()
        step("swapped")
        shutil.rmtree(held.at(stage_name))
        step("removed")
        return
    # A file system without the exchange: the old folder aside first, and
    # back if the new one cannot take its place.
    aside = stage_name + ".old"
    os.rename(held.name, aside, src_dir_fd=held.parent_fd, dst_dir_fd=held.parent_fd)
    if held.now(aside) != held.id:
        os.rename(aside, held.name, src_dir_fd=held.parent_fd, dst_dir_fd=held.parent_fd)
        shutil.rmtree(held.at(stage_name), ignore_errors=True)
        held._changed()
    try:
        os.rename(stage_name, held.name, src_dir_fd=held.parent_fd, dst_dir_fd=held.parent_fd)
    except OSError:
        os.rename(aside, held.name, src_dir_fd=held.parent_fd, dst_dir_fd=held.parent_fd)
        shutil.rmtree(held.at(stage_name), ignore_errors=True)
        raise
    step("swapped")
    shutil.rmtree(held.at(aside))
    step("removed")


def release_contents(real, named):
    """What a release may replace: nothing, an empty folder, or a previous
    release, which holds BUILDINFO and no file but those its SHA256SUMS
    lists (and their signature, SHA256SUMS.asc)."""
    if not os.path.lexists(real):
        return
    if not os.path.isdir(real):
        raise PlaceError(f"{named} is not a folder")
    if not os.listdir(real):
        return
    if not (os.path.isfile(os.path.join(real, "BUILDINFO"))
            and os.path.isfile(os.path.join(real, "SHA256SUMS"))):
        raise PlaceError(f"{named} is not empty and no release (it has no BUILDINFO and"
                         " SHA256SUMS): a release replaces only an empty folder or a previous"
                         " release")
    listed = set()
    with open(os.path.join(real, "SHA256SUMS"), "rb") as sums:
        for line in sums.read().decode("utf-8", "surrogateescape").split("\n"):
            if len(line) > 66 and line[64] == " " and line[65] in " *" and all(
                    c in "0123456789abcdef" for c in line[:64]):
                listed.add(line[66:])
    for name, kind in walk(real):
        if kind == "d":
            continue
        if kind != "f" or (name not in ("SHA256SUMS", "SHA256SUMS.asc") and name not in listed):
            raise PlaceError(f"{named} holds {quote(name)}, which is no file of the release"
                             " there: a release replaces only an empty folder or a previous"
                             " release")


def walk(folder):
    """Every name below FOLDER, relative to it, with its kind: f a file, d
    a folder, l a link, o anything else; links are not followed."""
    found = []
    for top, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(top, name)
            mode = os.lstat(path).st_mode
            kind = ("l" if stat.S_ISLNK(mode) else "d" if stat.S_ISDIR(mode)
                    else "f" if stat.S_ISREG(mode) else "o")
            found.append((os.path.relpath(path, folder), kind))
        folders[:] = [name for name in folders if not os.path.islink(os.path.join(top, name))]
    return sorted(found)
