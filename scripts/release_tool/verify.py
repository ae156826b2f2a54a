"""Checks that a published release is what its source makes:

    verify_release.sh [--any-commit] [--remote NAME]... DIST [REPOSITORY]

It checks the release's SHA256SUMS.asc against the release key first;
then rebuilds the release in a clean clone from the commit and the
settings its BUILDINFO names, with the published signatures attached in
place of signing (to the program before the installer packs it, then to
the installer), checks that each signature verifies against the
publisher's certificate, and compares every file of the rebuild with the
download, byte for byte. It says "reproduced" only when every file of the
release was downloaded, rebuilt and found equal; otherwise it says what
differs, or what could not be checked.

DIST is the folder of the downloaded release: BUILDINFO and the installer
at least, with the .sig files of a signed release (an empty .sig counts as
not there; without the program's, the signature its copy in the portable
ZIP carries is taken). REPOSITORY is a git repository holding the release's commit: by
default the one this tool is in. The commit's own scripts are run, so the
commit must be one the project made: on a tag or a local branch of the
repository, or, for each --remote NAME given, on one of that remote's
branches (refs/remotes/NAME/*, but never those under pr/, pull/,
merge-requests/ and the like, where forges put what others propose).
--any-commit rebuilds any commit the repository holds. Nothing is fetched
from the network; the tools are those the project's install scripts
install. For an edition whose texts are not in the source, give their file
as KX_WATCHWORDS_FILE. KX_WATCHWORDS_TOOL may name a natively built
watchwords_tool to use instead of building one.

The keys are this clone's, never the download's: the publisher's
certificate keys/publisher-certificate.pem (or KX_PUBLISHER_CERTIFICATE)
and the release key keys/openpgp-public-key.asc (or KX_OPENPGP_PUBLIC_KEY).

Exit status: 0 reproduced; 1 a file differs, a signature does not verify,
or SHA256SUMS.asc is not the release key's; 2 the rebuild could not be made
(a bad BUILDINFO, an untrusted commit, a failed build); 3 nothing differs,
but not every file of the release could be checked (named above it).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

from . import authenticode, openpgp, records, schema, signature
from .buildinfo import notes_sha256
from .folders import walk
from .metadata import sha256_of
from .shown import quote, shown

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
REPRODUCED, DIFFERS, CANNOT, IN_PART = 0, 1, 2, 3
# Where forges put what others propose, under a remote's refs.
PROPOSED = ("pr", "pull", "pulls", "pull-requests", "merge-requests", "mr", "changes",
            "review", "reviews")
# The remote names --remote takes.
REMOTE = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]{0,99}")
SIGNING = ("KX_SIGNING_PKCS12", "KX_SIGNING_CERTIFICATE", "KX_SIGNING_KEY",
           "KX_SIGNING_PASSWORD_FILE", "KX_SIGNING_TIMESTAMP_URL", "KX_OPENPGP_KEY",
           "KX_OPENPGP_PASSWORD_FILE")
USAGE = "usage: verify_release.sh [--any-commit] [--remote NAME]... DIST [REPOSITORY]"


class Cannot(Exception):
    """The rebuild cannot be made; the message says why."""


def say(*lines):
    for line in lines:
        print(line, flush=True)


def git(*arguments, **options):
    return subprocess.run(["git", *arguments], capture_output=True, **options)


def trusted_refs(remotes):
    """The ref patterns whose commits count, for git for-each-ref."""
    return ["refs/tags", "refs/heads"] + [f"refs/remotes/{name}" for name in remotes]


def trusted(ref, remotes):
    """Whether a ref git found under trusted_refs() is one that counts."""
    if ref.startswith(("refs/tags/", "refs/heads/")):
        return True
    for name in remotes:
        prefix = f"refs/remotes/{name}/"
        if ref.startswith(prefix):
            rest = ref[len(prefix):]
            return rest != "HEAD" and rest.split("/", 1)[0] not in PROPOSED
    return False


def holders(mirror, commit, remotes):
    found = git("-C", mirror, "for-each-ref", "--contains", commit, "--format=%(refname)",
                *trusted_refs(remotes))
    if found.returncode != 0:
        raise Cannot("the repository's refs cannot be read: "
                     + quote(found.stderr.decode("utf-8", "replace").strip()))
    refs = [ref for ref in os.fsdecode(found.stdout).splitlines() if trusted(ref, remotes)]
    # Tags first, then local branches, then the remotes': the strongest first.
    order = {pattern: number for number, pattern in enumerate(trusted_refs(remotes))}
    return sorted(refs, key=lambda ref: (min(n for p, n in order.items()
                                             if ref.startswith(p + "/")), ref))


def listed(names, limit=10):
    text = ", ".join(names[:limit])
    if len(names) > limit:
        text += f" and {len(names) - limit} more"
    return text


def parse_arguments(argv):
    any_commit, remotes, rest = False, [], list(argv)
    while rest and rest[0].startswith("-"):
        option = rest.pop(0)
        if option == "--":
            break
        if option == "--any-commit":
            any_commit = True
        elif option == "--remote" and rest:
            name = rest.pop(0)
            if not REMOTE.fullmatch(name):
                raise Cannot(f"{quote(name)} is no remote's name; {USAGE}")
            remotes.append(name)
        else:
            raise Cannot(f"{quote(option)} is no option; {USAGE}")
    if len(rest) not in (1, 2):
        raise Cannot(USAGE)
    return any_commit, remotes, rest[0], rest[1] if len(rest) == 2 else ROOT


def plain_file(path):
    return os.path.isfile(path) and not os.path.islink(path)


# No program of an edition comes near this; a larger entry is no program.
PROGRAM_LIMIT = 64 << 20


def signature_from_portable(portable, program, work, taken):
    """The signature of the program's copy in the portable ZIP, written to
    taken; nothing when the ZIP holds no such program or it is unsigned."""
    copy = os.path.join(work, "portable-" + program)
    try:
        with zipfile.ZipFile(portable) as archive:
            entry = archive.getinfo(program)
            if entry.file_size > PROGRAM_LIMIT:
                return
            with archive.open(entry) as source, open(copy, "wb") as out:
                shutil.copyfileobj(source, out)
    except (KeyError, OSError, zipfile.BadZipFile, RuntimeError, NotImplementedError):
        return
    if subprocess.run(["osslsigncode", "extract-signature", "-in", copy, "-out", taken],
                      capture_output=True).returncode != 0:
        with_suppressed_remove(taken)


def verify(argv):
    any_commit, remotes, given_dist, repository = parse_arguments(argv)
    if not os.path.isdir(given_dist):
        raise Cannot(f"no release folder at {quote(given_dist)}")
    dist = os.path.abspath(given_dist)
    if os.path.isdir(repository):
        repository = os.path.abspath(repository)
    if repository.startswith("-"):
        raise Cannot(f"no repository at {quote(repository)}")
    if not os.path.isfile(os.path.join(dist, "BUILDINFO")):
        raise Cannot(f"{quote(given_dist)} has no BUILDINFO")
    # BUILDINFO comes with the download: read as data, each value checked by
    # its rule before anything uses it.
    try:
        info = records.read(schema.BUILDINFO, os.path.join(dist, "BUILDINFO"), "BUILDINFO")
    except records.RecordError as error:
        raise Cannot(str(error)) from None
    if info.commit == "none":
        raise Cannot("the release was not built from a git clone: no commit to rebuild")
    if info.source_tree != "committed":
        raise Cannot(f"the release was built from changes not committed to {info.commit}: no"
                     " clone can rebuild it")
    try:
        certificate = authenticode.publisher_certificate()
        release_key = openpgp.public_key()
        key_fingerprint = openpgp.fingerprint(release_key)
    except (authenticode.Refused, openpgp.Refused) as error:
        raise Cannot(str(error)) from None
    installer = f"Korvana-{info.year}-instalace.exe"
    if not os.path.isfile(os.path.join(dist, installer)):
        raise Cannot(f"{quote(given_dist)} has no {installer}: there is nothing to check")

    unchecked = []  # what could not be checked, each with why
    failures = []  # what does not fit
    sums, asc = os.path.join(dist, "SHA256SUMS"), os.path.join(dist, "SHA256SUMS.asc")
    sums_signed = info.sums_signed == "yes"
    asc_there = plain_file(asc) and os.path.getsize(asc) > 0

    # First the sums' signature, against the release key of this clone.
    if asc_there and plain_file(sums):
        if not openpgp.verify(asc, sums, release_key):
            say("not reproduced: SHA256SUMS.asc is not the release key's signature of"
                f" SHA256SUMS (the key {openpgp.spaced(key_fingerprint)})")
            return DIFFERS
        say(f"SHA256SUMS.asc: a signature of SHA256SUMS by the release key"
            f" {openpgp.spaced(key_fingerprint)}")
    elif sums_signed and not asc_there:
        unchecked.append("SHA256SUMS.asc (not in the download: the sums' signature is not"
                         " checked)")

    with tempfile.TemporaryDirectory(prefix="verify_release.") as work:
        return rebuild_and_compare(work, dist, given_dist, repository, info, any_commit,
                                   remotes, certificate, release_key, installer, unchecked,
                                   failures, asc_there and sums_signed)


def rebuild_and_compare(work, dist, given_dist, repository, info, any_commit, remotes,
                        certificate, release_key, installer, unchecked, failures, attach_asc):
    commit = info.commit
    # The repository whole, every ref of it, so that what holds the commit
    # can be told; then a clean clone of it for the rebuild.
    mirror = os.path.join(work, "repository.git")
    cloned = git("clone", "-q", "--mirror", "--", repository, mirror)
    if cloned.returncode != 0:
        raise Cannot(f"cannot clone {quote(repository)}: "
                     + quote(cloned.stderr.decode("utf-8", "replace").strip()))
    if git("-C", mirror, "cat-file", "-e", f"{commit}^{{commit}}").returncode != 0:
        raise Cannot(f"commit {commit} is not in {quote(repository)} (fetch it first)")
    patterns = ", ".join(p + "/*" for p in trusted_refs(remotes))
    if remotes:
        patterns += " but for " + ", ".join(name + "/" for name in PROPOSED)
    say(f"trusted refs: {shown(patterns)}")
    refs = holders(mirror, commit, remotes)
    if refs:
        say(f"commit {commit} is on {shown(listed(refs))}")
    elif any_commit:
        say(f"commit {commit} is on no trusted ref of {quote(repository)}; rebuilt all the same"
            " (--any-commit)")
    else:
        raise Cannot(f"commit {commit} is on no branch or tag of {quote(repository)} that is"
                     " trusted (tags, local branches, and the branches of the remotes named"
                     " with --remote): a release is made of the project's history, and the"
                     " rebuild runs the commit's own scripts; give --any-commit to rebuild it"
                     " all the same")

    # The notes: BUILDINFO's own (format 2 on); a BUILDINFO of format 1
    # records only their sum, and the notes are then its release.txt's.
    notes, notes_unknown = list(info.notes), False
    if info.format >= 2:
        if notes_sha256(notes) != info.release_notes_sha256:
            failures.append("BUILDINFO: its notes are not those its release_notes_sha256 records")
    elif info.release_notes_sha256:
        notes_from = os.path.join(dist, "release.txt")
        if plain_file(notes_from) and os.path.getsize(notes_from) <= 1 << 20:
            try:
                release = records.read(schema.RELEASE, notes_from, "release.txt")
            except records.RecordError as error:
                say("not reproduced; the release against what its BUILDINFO records:",
                    f"differs: release.txt ({error})")
                return DIFFERS
            if notes_sha256(release.notes) != info.release_notes_sha256:
                say("not reproduced; the release against what its BUILDINFO records:",
                    "differs: release.txt (its notes are not those BUILDINFO records)")
                return DIFFERS
            notes = list(release.notes)
        else:
            notes_unknown = True
            say(f"the release was made with notes, which only its release.txt holds, and"
                f" {quote(given_dist)} holds no release.txt (a plain file) to take them from: the"
                " files that hold them cannot be checked")
    notes_file = ""
    if notes:
        notes_file = os.path.join(work, "notes.txt")
        with open(notes_file, "w", encoding="utf-8", newline="\n") as out:
            out.write("".join(line + "\n" for line in notes))

    say(f"rebuilding commit {commit} (Korvana {info.year} for {shown(info.home_page_host)}) in a"
        " clean clone")
    source = os.path.join(work, "source")
    cloned = git("clone", "-q", "--no-checkout", "--", mirror, source)
    if cloned.returncode != 0:
        raise Cannot(f"cannot clone {quote(repository)}")
    git("-C", source, "-c", "advice.detachedHead=false", "checkout", "-q", "--detach", commit,
        check=True)

    # The texts: a file of the source, or one the verifier brings.
    if info.watchwords_source:
        path = info.watchwords_source
        if git("-C", source, "ls-files", "--error-unmatch", "--", path).returncode != 0:
            raise Cannot(f"the texts {quote(path)} are not a file of commit {commit}")
        texts = os.path.join(source, path)
    else:
        brought = os.environ.get("KX_WATCHWORDS_FILE", "")
        if not brought or not os.path.isfile(brought):
            raise Cannot(f"the texts of this edition ({quote(info.watchwords_file)}) are not in the"
                         " source: give their file as KX_WATCHWORDS_FILE")
        if sha256_of(brought) != info.watchwords_sha256:
            raise Cannot(f"{quote(brought)} is not the file of texts the release was built from")
        os.mkdir(os.path.join(work, "texts"))
        texts = os.path.join(work, "texts", info.watchwords_file)
        shutil.copyfile(brought, texts)

    # Only the published signatures go into the rebuild, nothing else of
    # the download: the .sig files, else the signature a signed file there
    # carries itself; and SHA256SUMS.asc, which is checked against the
    # rebuilt sums. An empty .sig (a download that failed, say) is none.
    environment = {name: value for name, value in os.environ.items() if name not in SIGNING}
    empty = set()
    if info.signed == "yes" or attach_asc:
        signatures = os.path.join(work, "signatures")
        os.mkdir(signatures)
        environment["KX_ATTACH_SIGNATURES"] = signatures
    if info.signed == "yes":
        for name in sorted(os.listdir(dist)):
            path = os.path.join(dist, name)
            if name.endswith(".sig") and plain_file(path):
                if os.path.getsize(path):
                    shutil.copyfile(path, os.path.join(signatures, name))
                else:
                    empty.add(name)
        for name in sorted(os.listdir(dist)):
            path = os.path.join(dist, name)
            taken = os.path.join(signatures, name + ".sig")
            if name.lower().endswith(".exe") and plain_file(path) and not os.path.exists(taken):
                if subprocess.run(["osslsigncode", "extract-signature", "-in", path, "-out", taken],
                                  capture_output=True).returncode != 0:
                    with_suppressed_remove(taken)
        # The program's signature is also on its copy in the portable ZIP,
        # for whoever downloaded that instead of the program.
        taken = os.path.join(signatures, info.program + ".sig")
        portable = os.path.join(dist, f"Korvana-{info.year}-prenosna.zip")
        if not os.path.exists(taken) and plain_file(portable):
            signature_from_portable(portable, info.program, work, taken)
        for name in (info.program, installer):
            taken = os.path.join(signatures, name + ".sig")
            if not os.path.isfile(taken) or not os.path.getsize(taken):
                raise Cannot(f"the release is signed, but {quote(given_dist)} has neither"
                             f" {name}.sig nor a signed {name}")
    if attach_asc:
        shutil.copyfile(os.path.join(dist, "SHA256SUMS.asc"),
                        os.path.join(signatures, "SHA256SUMS.asc"))
    rebuild = os.path.join(work, "rebuild")
    environment.update(
        KX_RELEASE_NOTES=notes_file, KX_SOURCE_URL=info.source_url, KX_CONTACT=info.contact,
        KX_WINGET_PUBLISHED="1" if info.winget_published == "yes" else "",
        KX_MAINTAINER=info.debian_maintainer or "",
        SOURCE_DATE_EPOCH=info.source_date_epoch, KX_HOME_PAGE_HOST=info.home_page_host,
        KX_CONTENT_YEAR=info.year, KX_WATCHWORDS_FILE=texts, KX_FILE_VERSION=info.file_version,
        KX_PRODUCT_VERSION=info.product_version,
        KX_WATCHWORDS_TOOL=os.environ.get("KX_WATCHWORDS_TOOL", ""),
        KX_PUBLISHER_CERTIFICATE=certificate, KX_OPENPGP_PUBLIC_KEY=release_key,
        KX_SUMS_SIGNED=info.sums_signed or "no",
        KX_DIST_DIR=rebuild, KX_BUILD_DIR=os.path.join(work, "build"))
    with open(os.path.join(work, "release.log"), "wb") as log:
        made = subprocess.run([os.path.join(source, "scripts", "release.sh")], env=environment,
                              stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    with open(os.path.join(work, "release.log"), "rb") as log:
        lines = log.read().decode("utf-8", "replace").splitlines()
    if made.returncode != 0:
        for line in lines[-40:]:
            print(shown(line), file=sys.stderr)
        raise Cannot("the rebuild failed")
    for line in lines:
        if line.startswith("attach_signature:"):
            print(shown(line), file=sys.stderr)
    # Without the notes, the rebuild's BUILDINFO takes the release's record
    # of them, which is all it may differ in.
    if notes_unknown:
        path = os.path.join(rebuild, "BUILDINFO")
        with open(path, encoding="utf-8") as file:
            text = file.read()
        text = text.replace("\nrelease_notes_sha256=\n",
                            f"\nrelease_notes_sha256={info.release_notes_sha256}\n")
        with open(path, "w", encoding="utf-8", newline="\n") as file:
            file.write(text)

    # Each signature must verify against the publisher's certificate, as the
    # web page judges it: a garbled one, or one for other bytes, attached to
    # these, is in the rebuild just as in the release, so that the
    # comparison alone would not tell.
    if info.signed == "yes":
        for name in (info.program, installer):
            try:
                found = signature.signer_of(os.path.join(rebuild, name), certificate)
            except signature.SignatureError as error:
                failures.append(f"the signature of {name} cannot be read: {error}")
                continue
            if found.state == signature.Signature.UNSIGNED:
                failures.append(f"{name} carries no signature")
            elif found.state == signature.Signature.MISFIT:
                failures.append(f"the signature of {name} is not the publisher's: {found.reason}")
            else:
                say(f"{name}: signed by {quote(found.signer)}, verified against the publisher's"
                    f" certificate (SHA-256 {authenticode.fingerprint(certificate)})")
    rebuilt_asc = os.path.join(rebuild, "SHA256SUMS.asc")
    if attach_asc and not (os.path.isfile(rebuilt_asc) and openpgp.verify(
            rebuilt_asc, os.path.join(rebuild, "SHA256SUMS"), release_key)):
        failures.append("SHA256SUMS.asc is not the release key's signature of the rebuilt"
                        " SHA256SUMS")

    differing = compare(dist, rebuild, empty, notes_unknown, unchecked, failures)
    for line in unchecked:
        say(f"not checked: {shown(line)}")
    if not failures:
        if unchecked:
            say(f"not reproduced in full: nothing differs, but {len(unchecked)} of the release's"
                " files could not be checked (above)")
            return IN_PART
        say("reproduced")
        return REPRODUCED
    say(f"not reproduced; the release against its rebuild from {commit}:")
    for line in failures:
        say(shown(line))
    explain(dist, rebuild, differing)
    return DIFFERS


def with_suppressed_remove(path):
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass


def compare(dist, rebuild, empty, notes_unknown, unchecked, failures):
    """Every file of the rebuild against the download's: what differs goes
    to failures, what could not be compared to unchecked. Returns the names
    that differ."""
    released = dict(walk(dist))
    made = dict(walk(rebuild))
    holds_notes = {"site/tavra.htm", "SHA256SUMS"} if notes_unknown else set()
    differing = []
    # A folder of the release the download lacks whole is named once.
    missing_folders = {}
    for name, kind in made.items():
        top = name.split("/", 1)[0]
        if kind != "d" and "/" in name and top not in released:
            missing_folders[top] = missing_folders.get(top, 0) + 1
    for top, count in sorted(missing_folders.items()):
        unchecked.append(f"{top}/ ({count} files; the folder is not in the download)")
    for name, kind in sorted(made.items()):
        if kind == "d" or name.split("/", 1)[0] in missing_folders:
            continue
        if name == "SHA256SUMS.asc":
            continue  # checked against the sums, above; no signature is made twice alike
        there = released.get(name)
        if there is None:
            unchecked.append(f"{name} (not in the download)")
        elif name in empty:
            unchecked.append(f"{name} (empty in the download)")
        elif there != "f" or kind != "f":
            failures.append(f"differs: {name} (not a plain file)")
        elif not same(os.path.join(dist, name), os.path.join(rebuild, name)):
            if name in holds_notes:
                unchecked.append(f"{name} (it holds the notes)")
            else:
                failures.append(f"differs: {name}")
                differing.append(name)
    for name, kind in sorted(released.items()):
        if kind != "d" and name not in made:
            failures.append(f"only in release: {name}")
    return differing


def same(first, second):
    with open(first, "rb") as a, open(second, "rb") as b:
        while True:
            block = a.read(1 << 16)
            if block != b.read(1 << 16):
                return False
            if not block:
                return True


def explain(dist, rebuild, differing):
    """Where the files that differ differ: BUILDINFO's lines, and
    diffoscope's summary of each other file, where it is installed."""
    if "BUILDINFO" in differing:
        say("BUILDINFO, the release's (-) against the rebuild's (+); other tools make other"
            " bytes:")
        with open(os.path.join(dist, "BUILDINFO"), encoding="utf-8", errors="replace") as a, \
                open(os.path.join(rebuild, "BUILDINFO"), encoding="utf-8") as b:
            old, new = a.read().splitlines(), b.read().splitlines()
        for line in old:
            if line not in new:
                say("-" + shown(line))
        for line in new:
            if line not in old:
                say("+" + shown(line))
    diffoscope = shutil.which("diffoscope")
    if not diffoscope:
        return
    for name in [name for name in differing if name != "BUILDINFO"][:3]:
        try:
            done = subprocess.run([diffoscope, "--no-progress", "--text", "-",
                                   "--max-text-report-size", "20000",
                                   os.path.join(dist, name), os.path.join(rebuild, name)],
                                  capture_output=True, timeout=300)
        except subprocess.TimeoutExpired:
            say(f"diffoscope took over 5 minutes on {shown(name)}")
            continue
        report = done.stdout.decode("utf-8", "replace").splitlines()
        say(f"diffoscope, the release's {shown(name)} (---) against the rebuild's (+++), its"
            " first lines:")
        for line in report[:40]:
            say("  " + shown(line))


def main(argv):
    try:
        return verify(argv)
    except Cannot as error:
        print(f"verify_release: {error}", file=sys.stderr)
        return CANNOT


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
