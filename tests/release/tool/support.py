"""What the release tool's tests share: the project's folders, the tool's
package on the path, and scratch folders."""
import os
import shutil
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
FIXTURES = os.path.join(ROOT, "tests", "release", "fixtures")
OLD_RELEASE = os.path.join(FIXTURES, "release-2005-format-1")


def scratch(test):
    """A new folder for TEST, removed after it."""
    folder = tempfile.mkdtemp(prefix="release_tool_test.")
    test.addCleanup(shutil.rmtree, folder, True)
    return folder


def state(folder):
    """What a folder holds, names, kinds and bytes: what "untouched"
    compares."""
    found = []
    for top, folders, files in os.walk(folder):
        folders.sort()
        for name in sorted(folders + files):
            path = os.path.join(top, name)
            if os.path.islink(path):
                found.append((os.path.relpath(path, folder), "link", os.readlink(path)))
            elif os.path.isfile(path):
                with open(path, "rb") as file:
                    found.append((os.path.relpath(path, folder), "file", file.read()))
            else:
                found.append((os.path.relpath(path, folder), "folder", None))
    return found
