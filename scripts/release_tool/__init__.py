"""The release's records: what reads, checks and writes release.txt,
BUILDINFO, SHA256SUMS, the winget manifests and the web page.

    schema     the fields of release.txt and BUILDINFO, each with its rule
    rules      the rules themselves (a year, a version, a host, ...)
    records    reading and writing those files by the schema
    shown      how a message shows a value from outside
    signature  who signed a file (the seam to the signature check)
    folders    where a release or a site may go, and putting it there whole
    metadata   release.txt and texts-YEAR.json of a release being made
    buildinfo  BUILDINFO of a release being made
    winget     the winget manifests
    site       the web page, from the templates in site/
    cli        the commands
"""
